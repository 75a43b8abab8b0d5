// Reading values out of instrument answers. Answers are outside input: every
// function here stops at the text's terminator and never writes more than the
// destination size it is given, whatever the answer holds.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether `text` (NUL-terminated) contains `needle`.
bool AnswerContains(const char* text, const char* needle);

// Pointer past leading carriage returns / past leading white space.
const char* SkipCarriageReturns(const char* text);
const char* SkipSpace(const char* text);

// Copies characters up to the next carriage return or the end, at most
// `maxChars`, into `dest` (which has room for maxChars + 1); returns the count.
size_t CopyUntilCr(char* dest, size_t maxChars, const char* text);

// Skips white space and copies one word (up to white space), at most
// `maxChars`, into `dest` (room for maxChars + 1); returns the count.
size_t CopyWord(char* dest, size_t maxChars, const char* text);

// Skips white space and reads a decimal number with an optional sign; values
// beyond 32 bits saturate. Advances *text past it. False when there is none.
bool ScanDecimal(const char** text, int32_t* value);

// Skips white space and reads a hexadecimal number (an optional "0x"); values
// beyond 32 bits saturate. Advances *text past it. False when there is none.
bool ScanHex(const char** text, uint32_t* value);

// Reads "M.ab" (each of a and b one digit, after optional white space) as
// the three values major, minor and patch; returns how many were read (0..3).
int ScanVersionNumber(const char* text, int32_t* major, int32_t* minor, int32_t* patch);

// M*100 + a*10 + b, kept within 32 bits.
int32_t CombineVersion(int32_t major, int32_t minor, int32_t patch);

// One line of a version answer ("TL30 2.05"), read as a type word of at most
// 20 characters followed by "M.ab". `values` counts what was read, the word
// included (0..4); the version number is set from three values on, with a
// missing patch digit taken as 0.
struct VersionLine {
  char word[21];
  int values;
  int32_t version;
};
void ScanVersionLine(const char* text, VersionLine* line);

// True when `text` is exactly `count` hexadecimal digits.
bool IsHexDigits(const char* text, size_t count);

// Where a value in a logger's radio answer starts: two characters after the
// first 'K' (passing over "OK" and its line end), never past the end; the
// start of the answer when it has no 'K'.
const char* RadioValueStart(const char* answer);

// The labelled values of an old logger's "show" answer. A value starts one
// character after its label.
struct ShowAnswer {
  bool hasId, hasVersion, hasRadio, hasWake, hasResets;
  char name[9];           // "ID:", one word of at most 8 characters
  char versionText[21];   // "Version:", one word of at most 20 characters
  int versionValues;      // values of "M.ab" read from the version word
  int32_t version;        // set when versionValues is 3
  int32_t radioMode;      // "Radio:"
  int32_t wakeInterval;   // "Wake:"
  int32_t resets;         // "Resets:"
};
void ScanShowAnswer(const char* answer, ShowAnswer* show);
