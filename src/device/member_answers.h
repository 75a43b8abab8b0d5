// Reading setting values out of instrument answers. Answers are outside
// input: these functions stop at the text's terminator, never write more
// than the destination's size, and refuse values that do not fit.
#pragma once

#include <cstddef>
#include <cstdint>

// Where a setting's value starts in its answer.
enum class ValueAt : uint8_t {
  Start,         // at the start (a number may still follow white space)
  SkipSpace,     // after leading white space
  AfterFirstCr,  // after the first carriage return (the start when there is none)
};

// How a text value ends.
enum class TextShape : uint8_t {
  Line,  // at the next carriage return or the end of the answer
  Word,  // at the next white space
};

const char* ValueStart(const char* answer, ValueAt at);

// Copies the text value of `answer` into `dest` (room for maxChars + 1).
// Returns the count copied (0 when there is none), or -31 when
// `promptMeansEmpty` and the value starts with the prompt '>' (dest emptied).
int32_t ParseTextValue(const char* answer, ValueAt at, bool promptMeansEmpty, TextShape shape, char* dest,
                       size_t maxChars);

// One decimal number (values beyond 32 bits saturate). False when none.
bool ParseNumberValue(const char* answer, ValueAt at, int32_t* value);

// A latitude or longitude: one finite floating-point number after white
// space. False when none.
bool ParseCoordinate(const char* answer, double* value);

constexpr int kPortValueCount = 5;

// Up to five numbers, one per sensor port; each outside 0..255 becomes 255.
// Returns how many were read; only those entries of `values` are written.
int ParsePortValues(const char* answer, uint8_t values[kPortValueCount]);

// An ADC calibration: five (slope, offset) pairs, and the check value, the
// sum of the ten bytes modulo 256.
struct AdcCalibration {
  uint8_t slopes[kPortValueCount];
  uint8_t offsets[kPortValueCount];
};
uint8_t AdcCheckValue(const AdcCalibration& calibration);

// The numbers a calibration answer holds: 3 in the short form (one pair and
// the check value), 11 in the long form (five pairs and the check value).
int AdcAnswerCount(bool shortForm);

// What a calibration answer holds: the pairs (the four unused pairs of the
// short form as 0; each value above 254, or negative, as 255), the check
// value as sent, and whether every value lies in 1..254 and the check value
// matches the pairs.
struct AdcAnswer {
  AdcCalibration calibration;
  int32_t check;
  bool valid;
};
// Reads the numbers of a calibration answer; returns how many were read (at
// most AdcAnswerCount). *read is filled only when that is the full count.
int ParseAdcAnswer(const char* answer, bool shortForm, AdcAnswer* read);

// The instrument clock as a count of seconds: one unsigned number after white
// space (saturating at UINT64_MAX). False when none.
bool ParseDeviceSeconds(const char* answer, uint64_t* seconds);

// The instrument clock as date and time, "%d-%d-%d %d:%d:%d" after the
// label "Date\Time:" when the answer has it, else from its start.
struct DeviceDateTime {
  int32_t year, month, day, hour, minute, second;
};
// Returns how many of the six values were read, in order.
int ParseDeviceDateTime(const char* answer, DeviceDateTime* dateTime);
