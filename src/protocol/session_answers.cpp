/*
 * Turns raw reply text into numbers, verdicts or copied values. Both number readers go through
 * scanLong, which sets its output only on success. The judges search the whole reply for marker
 * words, so the order of their tests decides when several are present.
 */
#include "session_answers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "answer_parsing.h"

namespace {

// A decimal number with optional sign after optional white space, as the
// instruments write it; false when there is none or it overflows `long`.
bool scanLong(const char* text, long* value) {
  const char* p = text;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
  // strtol never clears errno, so an ERANGE left by an earlier call would reject a good number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (errno == ERANGE || end == p) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseBatteryAnswer(const char* reply, int32_t* percent) {
  long value = 0;
  // Where long has 64 bits, 3000000000 passes scanLong and is stopped here, before the cast could
  // change it.
  if (!scanLong(reply, &value) || value < INT32_MIN || value > INT32_MAX) return false;
  *percent = static_cast<int32_t>(value);
  return true;
}

int32_t JudgePostAnswer(const char* reply) {
  if (std::strstr(reply, "Code Good!")) return 1;
  if (std::strstr(reply, "Code Corrupt!")) return -1;
  return -30;
}

int32_t JudgeConfirmation(const char* reply, bool flashFailCounts) {
  if (std::strstr(reply, "OK")) return 1;
  if (flashFailCounts && std::strstr(reply, "DataFlash FAIL")) return -65;
  return -30;
}

ValueText ExtractValueText(const char* reply, char* dest, size_t maxLength) {
  dest[0] = '\0';
  if (std::strstr(reply, "Error")) return ValueText::ErrorAnswer;
  const char* p = reply;
  if (*p == '\r') ++p;
  if (*p == '\n') ++p;
  const size_t n = CopyUntilCr(dest, maxLength, p);
  // For "\r\n>" the copy begins at the prompt itself, so dest holds no value although it is not
  // empty.
  if (dest[0] == '>') return ValueText::LeadingPrompt;
  return n == 0 ? ValueText::Empty : ValueText::Found;
}

bool ExtractValueLong(const char* reply, long* value) {
  // In "abc\r\n42\r" the scan starts at 42; anything before the first '\r' is passed over, even
  // digits.
  const char* p = std::strchr(reply, '\r');
  p = p ? p + 1 : reply;
  if (*p == '\n') ++p;
  return scanLong(p, value);
}
