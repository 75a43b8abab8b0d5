/*
 * Pulls words, numbers and version values out of an instrument's text answers. The number scanners
 * take the address of the caller's text pointer and move it only when a value was read, so calls
 * can be chained and a failed one leaves the position unchanged. The version line and "show"
 * readers are built from these scanners and the word copier, and no state is kept between calls.
 */
#include "answer_parsing.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// The cast matters where char is signed: isspace is undefined for negative values other than EOF,
// which bytes from 0x80 up would become.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The terminator gives -1 like any other non-digit, so loops over hexadecimal digits stop at the
// end of the text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A one-digit field: white space, then one decimal digit.
bool scanDigit(const char** text, int32_t* value) {
  // Takes a single digit so that the "05" of "2.05" is read as minor 0 and patch 5, not as one
  // number.
  const char* p = SkipSpace(*text);
  if (*p < '0' || *p > '9') return false;
  *value = *p - '0';
  *text = p + 1;
  return true;
}

// The value after `label`: one character past its end, unless that is the end.
const char* valueAfter(const char* answer, const char* label) {
  const char* at = std::strstr(answer, label);
  if (!at) return nullptr;
  const char* p = at + std::strlen(label);
  return *p ? p + 1 : p;
}

}  // namespace

bool AnswerContains(const char* text, const char* needle) {
  return text && needle && std::strstr(text, needle) != nullptr;
}

const char* SkipCarriageReturns(const char* text) {
  while (*text == '\r') ++text;
  return text;
}

const char* SkipSpace(const char* text) {
  while (*text && isSpace(*text)) ++text;
  return text;
}

size_t CopyUntilCr(char* dest, size_t maxChars, const char* text) {
  size_t n = 0;
  while (n < maxChars && text[n] && text[n] != '\r') {
    dest[n] = text[n];
    ++n;
  }
  dest[n] = '\0';
  return n;
}

size_t CopyWord(char* dest, size_t maxChars, const char* text) {
  const char* p = SkipSpace(text);
  size_t n = 0;
  while (n < maxChars && p[n] && !isSpace(p[n])) {
    dest[n] = p[n];
    ++n;
  }
  dest[n] = '\0';
  return n;
}

bool ScanDecimal(const char** text, int32_t* value) {
  const char* p = SkipSpace(*text);
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once v is past INT32_MAX further digits are consumed but not added, so *text still ends
    // behind the whole number. v stays at or below 21474836479, far within 64 bits.
    if (v <= INT32_MAX) v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  *text = p;
  return true;
}

bool ScanHex(const char** text, uint32_t* value) {
  const char* p = SkipSpace(*text);
  // The prefix is skipped only when a hexadecimal digit follows it; "0xg" therefore reads as 0 and
  // stops at the 'x'.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexValue(p[2]) >= 0) p += 2;
  if (hexValue(*p) < 0) return false;
  uint64_t v = 0;
  for (int d; (d = hexValue(*p)) >= 0; ++p) {
    if (v <= UINT32_MAX) v = v * 16 + static_cast<uint64_t>(d);
  }
  *value = v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
  *text = p;
  return true;
}

// Values that were not read keep what the caller put there, so callers set them to 0 first. "2.05"
// gives 2, 0, 5 and returns 3; "2" returns 1.
int ScanVersionNumber(const char* text, int32_t* major, int32_t* minor, int32_t* patch) {
  const char* p = text;
  if (!ScanDecimal(&p, major)) return 0;
  if (*p != '.') return 1;
  ++p;
  if (!scanDigit(&p, minor)) return 1;
  if (!scanDigit(&p, patch)) return 2;
  return 3;
}

int32_t CombineVersion(int32_t major, int32_t minor, int32_t patch) {
  // 64 bits are needed because a saturated major times 100 would overflow 32. 2, 0, 5 gives 200 +
  // 0 + 5 = 205.
  int64_t v = static_cast<int64_t>(major) * 100 + static_cast<int64_t>(minor) * 10 + patch;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void ScanVersionLine(const char* text, VersionLine* line) {
  line->values = 0;
  line->version = 0;
  if (CopyWord(line->word, sizeof line->word - 1, text) == 0) return;
  line->values = 1;
  // The word ends at white space; a longer word leaves its rest in place,
  // where no number can start.
  const char* p = SkipSpace(text);
  p += std::strlen(line->word);
  int32_t major = 0, minor = 0, patch = 0;
  line->values += ScanVersionNumber(p, &major, &minor, &patch);
  // The count includes the word, so 3 means major and minor were read: "TL30 2.1" gives 210.
  if (line->values >= 3) line->version = CombineVersion(major, minor, line->values == 4 ? patch : 0);
}

bool IsHexDigits(const char* text, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // A text shorter than count fails here at its terminator, before anything behind it is read.
    if (hexValue(text[i]) < 0) return false;
  }
  return text[count] == '\0';
}

const char* RadioValueStart(const char* answer) {
  // In "OK\r7" the value starts at the 7.
  const char* k = std::strchr(answer, 'K');
  if (!k) return answer;
  const char* p = k + 1;
  return *p ? p + 1 : p;
}

void ScanShowAnswer(const char* answer, ShowAnswer* show) {
  // Labels that are missing leave their flags false and their values 0. Each label is searched
  // from the start of the answer, so their order does not matter.
  std::memset(show, 0, sizeof *show);
  if (const char* p = valueAfter(answer, "ID:")) {
    show->hasId = CopyWord(show->name, sizeof show->name - 1, p) > 0;
  }
  if (const char* p = valueAfter(answer, "Version:")) {
    if (CopyWord(show->versionText, sizeof show->versionText - 1, p) > 0) {
      show->hasVersion = true;
      int32_t major = 0, minor = 0, patch = 0;
      show->versionValues = ScanVersionNumber(show->versionText, &major, &minor, &patch);
      // Unlike in ScanVersionLine, a missing patch digit is not taken as 0: "1.2" sets hasVersion
      // but leaves version at 0.
      if (show->versionValues == 3) show->version = CombineVersion(major, minor, patch);
    }
  }
  const char* p = valueAfter(answer, "Radio:");
  show->hasRadio = p && ScanDecimal(&p, &show->radioMode);
  p = valueAfter(answer, "Wake:");
  show->hasWake = p && ScanDecimal(&p, &show->wakeInterval);
  p = valueAfter(answer, "Resets:");
  show->hasResets = p && ScanDecimal(&p, &show->resets);
}
