// Command frames of the loader: a letter, a hexadecimal payload, '.', a
// four-digit checksum and a carriage return; and the judging of answers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kFrameBufferSize = 544;      // holds the longest frame and its terminator
constexpr uint32_t kMaxFrameNumbers = 128;    // numeric payload: numbers per frame
constexpr uint32_t kMaxFramePayload = 512;    // payload characters per frame
constexpr uint32_t kMaxAnswerCharacters = 20; // characters of an answer that are read
constexpr uint32_t kMinAnswerBuffer = kMaxAnswerCharacters + 1;

// (46 + the character codes of the letter and the payload) modulo 65535.
uint16_t BSLChecksum(char letter, const char* payload, size_t length);

// Writes the frame for `letter` and `length` payload characters, zero-
// terminated, into `buffer` (kFrameBufferSize bytes). Returns the frame's
// length, or 0 when the payload is longer than kMaxFramePayload.
size_t BSLBuildFrame(char* buffer, char letter, const char* payload, size_t length);

// '+' as the first character (at least one read) or as the second accepts.
bool BSLAnswerAccepted(const char* answer, uint32_t count);
