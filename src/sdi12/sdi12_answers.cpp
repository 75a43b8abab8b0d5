/*
 * Takes apart the text answers of an SDI-12 sensor and checks or builds the texts sent to it. The
 * functions keep no state and work on terminated strings in the caller's buffers, with the address
 * at index 0 of an answer. Missing or unreadable fields come out as 0 or empty text instead of an
 * error code, so callers have to look at the values.
 */
#include "sdi12_answers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "answer_parsing.h"

namespace {

// The cast is needed because std::isspace is undefined for negative values, which a char above
// 0x7F can be.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Positions of the identification answer's fields (0-based).
constexpr size_t kInfoStart = 3;
constexpr size_t kVersionStart = 17;
constexpr size_t kVersionLength = 3;

constexpr int kOldCalibrationNumbers = 9;

// Skips white space and reads one finite decimal number (sign, digits, point,
// exponent); advances *text past it. False when there is none.
bool scanDecimal(const char** text, float* value) {
  const char* p = *text;
  while (*p && isSpace(*p)) ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  // Checked before strtof, which would also accept words such as "inf" and "nan".
  if (!std::isdigit(static_cast<unsigned char>(*digits)) && *digits != '.') return false;
  char* end = nullptr;
  float v = std::strtof(p, &end);
  // A lone point gets this far but leaves `end` at `p`, and 1e99 becomes infinity; in both cases
  // *text stays where it was.
  if (end == p || !std::isfinite(v)) return false;
  *value = v;
  *text = end;
  return true;
}

}  // namespace

void ParseSensorIdentification(const char* answer, SensorIdentification* out) {
  *out = SensorIdentification{};
  size_t length = std::strlen(answer);
  if (length == 0) return;
  out->address = answer[0];
  if (length > kInfoStart) CopyUntilCr(out->info, kSensorInfoSize - 1, answer + kInfoStart);
  for (size_t i = kVersionStart; i < kVersionStart + kVersionLength && i < length; ++i) {
    // Digits read before a stray character count: "340" builds up as 3, 34, 340, while "34A" gives
    // 34.
    if (answer[i] < '0' || answer[i] > '9') break;
    out->version = out->version * 10 + (answer[i] - '0');
  }
}

size_t SensorAnswerValue(const char* answer, char* dest, size_t maxChars) {
  dest[0] = '\0';
  if (!answer[0]) return 0;
  const char* p = answer + 1;
  // A carriage return is white space too, but skipping it in "0\r\n" would return the line feed as
  // the value instead of an empty text.
  if (isSpace(*p) && *p != '\r') ++p;
  return CopyUntilCr(dest, maxChars, p);
}

char SensorTypeOfAnswer(const char* answer) {
  if (!answer[0] || !answer[1]) return 0;
  char type = answer[1];
  // answer[1] is not the terminator here, so answer[2] is at worst the terminator itself, which
  // the range check turns into 0.
  if (isSpace(type)) type = answer[2];
  unsigned char u = static_cast<unsigned char>(type);
  return u > 0x20 && u <= 0x7F ? type : 0;
}

bool FitsSensorCommand(const char* text) {
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '!' || c == '|') return false;
  }
  return true;
}

bool IsSensorAddress(char address) { return std::isalnum(static_cast<unsigned char>(address)) != 0; }

void ConvertOldCalibration(const char* oldCalibration, char* dest, size_t size) {
  float n[kOldCalibrationNumbers] = {};
  int found = 0;
  const char* p = oldCalibration;
  while (found < kOldCalibrationNumbers && scanDecimal(&p, &n[found])) ++found;
  float a = 0, b = 0, c = 0, d = 0;
  const float span = n[2] - n[1];
  // A and B form a line through 0 at N2 and 1000 at N3: with N2 = 200 and N3 = 1200 the span is
  // 1000, A = -200 and B = 1. N4, N7 and N8 are read but not used.
  if (found == kOldCalibrationNumbers && span != 0.0f) {
    a = -1000.0f * n[1] / span;
    b = 1000.0f / span;
    d = (n[4] + n[5]) * 0.5f;
    // Numbers at the edge of single precision overflow: no usable result.
    if (!std::isfinite(span) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(d)) a = b = d = 0;
  }
  std::snprintf(dest, size, "%0.3f %0.6e %0.6e %0.6e %0.1f %0.1f", static_cast<double>(n[0]),
                static_cast<double>(a), static_cast<double>(b), static_cast<double>(c), static_cast<double>(d),
                static_cast<double>(n[8]));
}
