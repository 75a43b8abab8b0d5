// Reading the answers of the session's commands. Answers are outside input:
// every function stops at the text's terminator and never writes more than
// the destination size it is given.
#pragma once

#include <cstddef>
#include <cstdint>

// A battery answer: a decimal percentage at its start (white space skipped).
// False when there is none or it does not fit 32 bits.
bool ParseBatteryAnswer(const char* reply, int32_t* percent);

// The self-check answer: 1 "Code Good!", -1 "Code Corrupt!", -30 neither.
int32_t JudgePostAnswer(const char* reply);

// The answer to a confirmation ("yes", "set -sec"): 1 "OK", -65
// "DataFlash FAIL" when `flashFailCounts`, -30 otherwise.
int32_t JudgeConfirmation(const char* reply, bool flashFailCounts);

// How a text value was taken from a reply.
enum class ValueText { Found, ErrorAnswer, LeadingPrompt, Empty };
// The text value of a reply: past one leading '\r' and then one '\n', up to
// the next '\r' or the end, at most `maxLength` characters into `dest`
// (room for maxLength + 1). A reply holding "Error" gives no value.
ValueText ExtractValueText(const char* reply, char* dest, size_t maxLength);

// The number of a reply: after its first '\r' (from the start when it has
// none) and one '\n' when present, a decimal long integer. False when there
// is none or it does not fit.
bool ExtractValueLong(const char* reply, long* value);
