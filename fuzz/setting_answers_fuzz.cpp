// The parsers of the instrument's answers to setting and clock commands. The
// input is the answer; every parser reads it, and text values go into
// destinations of exactly their field's size, so that a read or write past
// either end is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "member_answers.h"

namespace {

void checkPortValues(const char* answer) {
  uint8_t values[kPortValueCount] = {};
  int count = ParsePortValues(answer, values);
  if (count < 0 || count > kPortValueCount) abort();
}

void checkAdc(const char* answer, bool shortForm) {
  AdcAnswer read{};
  int count = ParseAdcAnswer(answer, shortForm, &read);
  if (count < 0 || count > AdcAnswerCount(shortForm)) abort();
  if (count != AdcAnswerCount(shortForm)) return;
  // A valid calibration holds no 0 or 255 in the pairs the form uses.
  const int pairs = shortForm ? 1 : kPortValueCount;
  for (int i = 0; i < pairs; ++i) {
    bool bad = read.calibration.slopes[i] == 0 || read.calibration.slopes[i] == 255 ||
               read.calibration.offsets[i] == 0 || read.calibration.offsets[i] == 255;
    if (bad && read.valid) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> answer(new char[size + 1]);
  std::memcpy(answer.get(), data, size);
  answer[size] = '\0';
  const char* text = answer.get();

  // Text values into fields from the device name's (9) to the host's (64).
  for (size_t width : {9u, 16u, 17u, 26u, 33u, 36u, 64u}) {
    for (ValueAt at : {ValueAt::Start, ValueAt::SkipSpace, ValueAt::AfterFirstCr}) {
      for (TextShape shape : {TextShape::Line, TextShape::Word}) {
        std::unique_ptr<char[]> field(new char[width]);
        int32_t n = ParseTextValue(text, at, true, shape, field.get(), width - 1);
        if (n > static_cast<int32_t>(width - 1) || (n >= 0 && std::strlen(field.get()) != static_cast<size_t>(n))) {
          abort();
        }
      }
    }
  }
  int32_t number = 0;
  ParseNumberValue(text, ValueAt::AfterFirstCr, &number);
  double coordinate = 0.0;
  ParseCoordinate(text, &coordinate);
  checkPortValues(text);
  checkAdc(text, false);
  checkAdc(text, true);
  uint64_t seconds = 0;
  ParseDeviceSeconds(text, &seconds);
  DeviceDateTime dateTime{};
  int values = ParseDeviceDateTime(text, &dateTime);
  if (values < 0 || values > 6) abort();
  return 0;
}
