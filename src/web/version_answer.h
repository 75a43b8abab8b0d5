// Reading the version service's answer: the latest firmware version, one
// separator character, and the address of a download or information page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Longest page address taken from an answer.
constexpr size_t kVersionUrlMax = 999;

struct VersionAnswer {
  int32_t status = 0;   // 1 read, or kWebAnswerUnreadable
  uint32_t latest = 0;  // version number (1.40 is 140)
  std::string url;      // the page address, an http or https URL
  bool download = false;  // the address names a program (".exe")
};

// Reads a version text as a version number: a whole number of 10 or more
// as it is; anything below 10 as a decimal number with a fraction, times
// 100 when below 100, rounded halves upward ("1.4" and "1.40" give 140).
// Returns false for a text that is not a number or gives a negative or
// out-of-range version.
bool ReadVersionNumber(std::string_view text, uint32_t* version);

// Splits an answer at its first "http". An answer without one, with an
// unreadable version, or whose address is not an http or https URL gives
// status kWebAnswerUnreadable.
VersionAnswer ParseVersionAnswer(std::string_view body);
