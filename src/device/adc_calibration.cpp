// ADC calibrations: five (slope, offset) pairs with a check value, in the
// long form; one pair in the short form of some instruments.
#include <cstdio>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "device_command.h"
#include "member_answers.h"
#include "setting_form.h"
#include "setting_members.h"

namespace {

constexpr uint32_t kAdcAnswerSize = 128;

// Gives nullptr for any other kind, which ADCcalCommand refuses before it sends anything.
const char* calibrationName(int kind) {
  switch (kind) {
    case kAdcCal30: return "-adc30";
    case kAdcCal15: return "-adc15";
    default: return nullptr;
  }
}

int32_t writeCalibration(Humo_Protocol& channel, const char* name, const AdcCalibration& cal, bool shortForm,
                         uint32_t start) {
  const uint8_t* s = cal.slopes;
  const uint8_t* o = cal.offsets;
  // The short form's check is the sum of its one pair modulo 256: slope 200 and offset 100 give
  // 300 % 256 = 44.
  const unsigned check = shortForm ? (s[0] + o[0]) % 256u : AdcCheckValue(cal);
  // The longest long form fits: 10 characters of command and name, ten values of up to 4 with
  // their blanks, then the check value and the carriage return.
  char command[96];
  if (shortForm) {
    std::snprintf(command, sizeof command, "set %s %u %u %u\r", name, s[0], o[0], check);
  } else {
    std::snprintf(command, sizeof command, "set %s %u %u %u %u %u %u %u %u %u %u %u\r", name, s[0], o[0], s[1],
                  o[1], s[2], o[2], s[3], o[3], s[4], o[4], check);
  }
  char answer[kAdcAnswerSize] = {};
  uint32_t size = sizeof answer;
  int32_t rc = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
  if (rc < 0) return rc;
  // A completed exchange is not enough: an answer without OK counts as a failed write.
  if (!AnswerContains(answer, "OK")) return kDeviceBadAnswer;
  // Logs all five pairs in either form, although the short form sent only the first.
  channel.Log(kLogDetail, "ADCcalCommand set %s %u %u %u %u %u %u %u %u %u %u %u (%d ms)", name, s[0], o[0], s[1],
              o[1], s[2], o[2], s[3], o[3], s[4], o[4], check, ElapsedSince(channel, start));
  return 1;
}

int32_t readCalibration(Humo_Protocol& channel, const char* name, AdcCalibration* cal, bool shortForm,
                        uint32_t start) {
  char command[32];
  std::snprintf(command, sizeof command, "get %s\r", name);
  char answer[kAdcAnswerSize] = {};
  uint32_t size = sizeof answer;
  int32_t rc = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
  if (rc < 0) return rc;
  AdcAnswer read{};
  int count = ParseAdcAnswer(answer, shortForm, &read);
  // A partial answer is refused before *cal is assigned, so the values the caller passed in stay
  // as they were.
  if (count != AdcAnswerCount(shortForm)) {
    channel.Log(kLogDetail, "ADCcalCommand only found %d of %d cal %s factors (%d ms)", count,
                AdcAnswerCount(false), name, ElapsedSince(channel, start));
    return kDeviceBadAnswer;
  }
  *cal = read.calibration;
  const uint8_t* s = cal->slopes;
  const uint8_t* o = cal->offsets;
  channel.Log(kLogDetail, "ADCcalCommand found (%s) %s %u %u %u %u %u %u %u %u %u %u %u (%d ms)",
              read.valid ? "valid" : "not valid", name, s[0], o[0], s[1], o[1], s[2], o[2], s[3], o[3], s[4], o[4],
              static_cast<unsigned>(read.check), ElapsedSince(channel, start));
  // Values whose check does not match are still left in *cal; only the result tells them from
  // valid ones.
  return read.valid ? 1 : kDeviceUnsupported;
}

}  // namespace

// Mode 1 writes the caller's values to the instrument and any other mode reads them back into the
// same arrays. Both arrays need kPortValueCount elements in either mode and either form, since
// they are copied in before the mode is looked at.
int32_t ADCcalCommand(Humo_Protocol& channel, int kind, uint8_t* slopes, uint8_t* offsets, int mode) {
  if (!slopes || !offsets) return kDeviceMissingArgument;
  const char* name = calibrationName(kind);
  if (!name) return kDeviceInvalidValue;
  if (!(channel.settings.capabilityMask & kCapAdcCalibration)) return kDeviceUnsupported;
  const bool shortForm = (channel.settings.capabilityMask & kCapAdcShortForm) != 0;
  const uint32_t start = channel.DSMilliseconds();

  AdcCalibration cal{};
  for (int i = 0; i < kPortValueCount; ++i) {
    cal.slopes[i] = slopes[i];
    cal.offsets[i] = offsets[i];
  }
  int32_t result = 0;
  if (mode == 1) {
    result = writeCalibration(channel, name, cal, shortForm, start);
  } else {
    result = readCalibration(channel, name, &cal, shortForm, start);
    // kDeviceUnsupported is what a complete read with a wrong check value returns, and its values
    // are handed out too. Should the exchange itself end with that code, cal still holds the
    // caller's own values and copying them back changes nothing.
    if (result == 1 || result == kDeviceUnsupported) {
      for (int i = 0; i < kPortValueCount; ++i) {
        slopes[i] = cal.slopes[i];
        offsets[i] = cal.offsets[i];
      }
    }
  }
  // Only failures of the write or read are logged here; the refusals at the top return without a
  // log line.
  if (result < 0) {
    channel.Log(kLogFailure, "ADCcalCommand (%s) failed with error %d (%d ms)", name, result, ElapsedSince(channel, start));
  }
  return result;
}
