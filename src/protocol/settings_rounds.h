// Reading and writing an instrument's settings one setting per round: each
// round serves the first bit of the mask in a fixed order. The rounds stop
// on errors that end the conversation and go on past errors that cost only
// one setting.
#pragma once

#include <cstdint>
#include <functional>

enum class SettingsDirection : uint8_t { Read, Write };

// Serves one mask bit; returns the step's status: 1 done, 0 nothing to do,
// negative a failure.
using SettingStep = std::function<int32_t(uint32_t bit)>;

// The first bit of `mask` in the direction's service order; 0 when only
// bits without a command (or none) are left.
uint32_t NextSettingBit(uint32_t mask, SettingsDirection direction);

// Serves every bit of `mask` that has a command, one per round.
//
// Reading: -32 (echo) or -21 (no answer) from a step ends the run with that
// code; -36 (the instrument says it was never set up) makes the next round
// read the serial number again, up to four times in a row, and a fifth -36
// ends the run with -36; any other failure makes the result -35 and the run
// goes on. Writing: -32, -33 (relay) and -21 end the run with that code; any
// other failure makes the result -35.
//
// Returns 1, -35, one of the ending codes, or (reading) the last step's
// failure when no earlier step had failed.
int32_t RunSettingRounds(uint32_t mask, SettingsDirection direction, const SettingStep& step);
