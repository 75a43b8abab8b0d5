// SDI-12 sensor answers: the input is one answer as the comm device passes
// it on (cut to the sensor object's answer buffer), read as identification,
// value, type and old calibration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdi12_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string answer(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  const char* text = answer.c_str();

  SensorIdentification id;
  ParseSensorIdentification(text, &id);
  if (std::strlen(id.info) >= kSensorInfoSize || id.version < 0 || id.version > 999) abort();

  char serial[kSensorSerialSize];
  if (SensorAnswerValue(text, serial, sizeof serial - 1) != std::strlen(serial)) abort();
  if (std::strchr(serial, '\r')) abort();

  char type = SensorTypeOfAnswer(text);
  if (type != 0 && (static_cast<unsigned char>(type) <= 0x20 || static_cast<unsigned char>(type) > 0x7F)) abort();

  char converted[kSensorCalibrationSize];
  ConvertOldCalibration(text, converted, sizeof converted);
  if (!FitsSensorCommand(converted) || std::strstr(converted, "nan") || std::strstr(converted, "inf")) abort();
  return 0;
}
