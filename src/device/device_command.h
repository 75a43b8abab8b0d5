// One exchange with the instrument: write a command, wait for its answer,
// read it and judge it, with the channel's retry rules.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// How long an instrument has to answer an ordinary command.
constexpr uint32_t kCommandAnswerMs = 1100;

// Writes `command` (which carries its own "\r"), waits up to `timeoutMs` plus
// the extra wait for `terminator`, reads the answer and judges it; repeats on
// silence and refusals up to the channel's tries.
//
// `answer` (may be nullptr) receives at most *capacity - 1 bytes of the
// answer, terminated; *capacity is then the copied length (0 after any
// failure, when the answer is also emptied). `elapsedMs` (may be nullptr)
// receives the milliseconds the exchange took.
//
// Returns the byte count the instrument sent, or -21 (silence on every try),
// -22 (silence on the last try), -31 (empty answer "\r\r>"; the copy is
// kept), -32 (the command echoed back), -34 (refused on the last try), -10
// (no command, or an answer buffer without a capacity), or a link failure.
int32_t DeviceCommand(Humo_Protocol& channel, const char* command, char terminator, uint32_t timeoutMs,
                      char* answer, uint32_t* capacity, uint32_t* elapsedMs);

// How an answer that arrived is judged: -32 when it holds the command text,
// -34 when it holds "ERROR", "Unsupported" or a '?', else 1.
int32_t JudgeAnswer(const char* answer, const char* command);
