// Reading SDI-12 sensor answers and building the texts written back to a
// sensor. Answers are outside input: every function stops at the text's
// terminator and never writes more than the destination size it is given.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSensorInfoSize = 36;         // 35 characters + terminator
constexpr size_t kSensorCalibrationSize = 256; // 255 characters + terminator
constexpr size_t kSensorSerialSize = 32;       // 31 characters + terminator

// What an identification answer ("?I!") holds: the address (its first
// character), the info text from its fourth character (vendor, model,
// version and further fields; at most 35 characters, cut at the carriage
// return) and the three-character version field (characters 18 to 20) as a
// number, 0 when it holds no digits.
struct SensorIdentification {
  char address;
  char info[kSensorInfoSize];
  int32_t version;
};
void ParseSensorIdentification(const char* answer, SensorIdentification* out);

// The value of an answer: from its second character (past the address), one
// leading white-space character skipped, up to the carriage return or the
// end, at most `maxChars` characters into `dest` (room for maxChars + 1).
// Returns the count copied.
size_t SensorAnswerValue(const char* answer, char* dest, size_t maxChars);

// The type character of a "?X8!" answer: the second character, or the third
// when the second is white space. 0 when that is not a printable character.
char SensorTypeOfAnswer(const char* answer);

// Whether `text` may be carried inside an SDI-12 command: no '!' (which
// would end the command), no '|' (the comm device's own byte) and no
// control characters.
bool FitsSensorCommand(const char* text);

// Whether `address` is an SDI-12 address: a digit or a letter.
bool IsSensorAddress(char address);

// The old nine-number calibration turned into the six-number form
// "N1 A B C D N9" ("%0.3f %0.6e %0.6e %0.6e %0.1f %0.1f") in single
// precision, with A = -1000*N2/(N3-N2), B = 1000/(N3-N2), C = 0 and
// D = (N5+N6)/2. Numbers the text does not supply count as 0; with fewer
// than nine numbers, with N3 equal to N2, or when a result overflows single
// precision, A to D are 0. Writes at most
// `size` - 1 characters into `dest`.
void ConvertOldCalibration(const char* oldCalibration, char* dest, size_t size);
