/*
 * Turns the text of instrument answers into typed values, leaving the answer unchanged.
 * ParseTextValue and ParseNumberValue first let ValueStart pick where reading begins; the other
 * readers start at the text itself or at a label, and move a cursor until something does not fit.
 * An answer that is too short shows as a false result or a low count. No state is kept between
 * calls.
 */
#include "member_answers.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "answer_parsing.h"

namespace {

constexpr const char kDateTimeLabel[] = "Date\\Time:";

// The range test comes before the cast, so a large number cannot wrap: 300 becomes 255, where a
// bare cast would give 44.
uint8_t portValue(int32_t v) { return (v < 0 || v > 255) ? 255 : static_cast<uint8_t>(v); }

uint8_t adcValue(int32_t v) { return (v < 0 || v > 254) ? 255 : static_cast<uint8_t>(v); }

}  // namespace

const char* ValueStart(const char* answer, ValueAt at) {
  switch (at) {
    case ValueAt::SkipSpace:
      return SkipSpace(answer);
    case ValueAt::AfterFirstCr: {
      const char* cr = std::strchr(answer, '\r');
      return cr ? cr + 1 : answer;
    }
    case ValueAt::Start:
      break;
  }
  return answer;
}

int32_t ParseTextValue(const char* answer, ValueAt at, bool promptMeansEmpty, TextShape shape, char* dest,
                       size_t maxChars) {
  const char* p = ValueStart(answer, at);
  if (promptMeansEmpty && *p == '>') {
    dest[0] = '\0';
    return -31;
  }
  size_t n = shape == TextShape::Word ? CopyWord(dest, maxChars, p) : CopyUntilCr(dest, maxChars, p);
  return static_cast<int32_t>(n);
}

bool ParseNumberValue(const char* answer, ValueAt at, int32_t* value) {
  const char* p = ValueStart(answer, at);
  return ScanDecimal(&p, value);
}

bool ParseCoordinate(const char* answer, double* value) {
  const char* p = SkipSpace(answer);
  if (*p == '+') ++p;  // from_chars takes no plus sign
  double v = 0.0;
  std::from_chars_result r = std::from_chars(p, p + std::strlen(p), v);
  // from_chars also accepts "inf" and "nan", which the finite test refuses. *value changes only on
  // success.
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

int ParsePortValues(const char* answer, uint8_t values[kPortValueCount]) {
  const char* p = answer;
  int count = 0;
  int32_t v = 0;
  while (count < kPortValueCount && ScanDecimal(&p, &v)) values[count++] = portValue(v);
  return count;
}

uint8_t AdcCheckValue(const AdcCalibration& calibration) {
  unsigned sum = 0;
  for (int i = 0; i < kPortValueCount; ++i) sum += calibration.slopes[i] + calibration.offsets[i];
  // Ten bytes add up to 2550 at most. Five slopes of 100 and five offsets of 60 give 800, and so a
  // check value of 32.
  return static_cast<uint8_t>(sum % 256);
}

int AdcAnswerCount(bool shortForm) { return shortForm ? 3 : 2 * kPortValueCount + 1; }

int ParseAdcAnswer(const char* answer, bool shortForm, AdcAnswer* read) {
  const int wanted = AdcAnswerCount(shortForm);
  int32_t numbers[2 * kPortValueCount + 1] = {};
  const char* p = answer;
  int count = 0;
  while (count < wanted && ScanDecimal(&p, &numbers[count])) ++count;
  if (count != wanted) return count;

  AdcAnswer found{};
  bool inRange = true;
  // The last number is the check value and stays out of the pairs. Even indexes are slopes, odd
  // ones offsets, and i / 2 is the pair: index 3 goes to offsets[1].
  for (int i = 0; i < wanted - 1; ++i) {
    uint8_t v = adcValue(numbers[i]);
    inRange = inRange && v != 0 && v != 255;
    (i % 2 == 0 ? found.calibration.slopes : found.calibration.offsets)[i / 2] = v;
  }
  found.check = numbers[wanted - 1];
  // The check value is compared as sent, not cut to a byte, so 288 does not match a computed 32.
  found.valid = inRange && found.check == AdcCheckValue(found.calibration);
  *read = found;
  return count;
}

bool ParseDeviceSeconds(const char* answer, uint64_t* seconds) {
  const char* p = SkipSpace(answer);
  if (*p < '0' || *p > '9') return false;
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    unsigned digit = static_cast<unsigned>(*p - '0');
    // The limit is tested before multiplying, so v * 10 + digit cannot wrap. Once v is UINT64_MAX,
    // further digits leave it there.
    v = v > (UINT64_MAX - digit) / 10 ? UINT64_MAX : v * 10 + digit;
  }
  *seconds = v;
  return true;
}

int ParseDeviceDateTime(const char* answer, DeviceDateTime* dateTime) {
  const char* label = std::strstr(answer, kDateTimeLabel);
  const char* p = label ? label + std::strlen(kDateTimeLabel) : answer;
  int32_t* fields[] = {&dateTime->year, &dateTime->month,  &dateTime->day,
                       &dateTime->hour, &dateTime->minute, &dateTime->second};
  // What must stand between two numbers; 0 for "any white space, or none".
  const char separators[] = {'-', '-', 0, ':', ':'};
  int count = 0;
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && separators[i - 1] != 0) {
      // A wrong separator ends the reading: "2024/05/01" gives a count of 1, and the later fields
      // keep what the caller had in them.
      if (*p != separators[i - 1]) break;
      ++p;
    }
    if (!ScanDecimal(&p, fields[i])) break;
    ++count;
  }
  return count;
}
