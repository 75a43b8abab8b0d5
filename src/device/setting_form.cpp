#include "setting_form.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "command_text.h"
#include "device_command.h"
#include "secret_commands.h"
#include "trait.h"

namespace {

constexpr size_t kCommandSize = 128;
constexpr uint32_t kMaxAnswerSize = 128;
constexpr uint32_t kCoordinateAnswerSize = 32;
constexpr uint32_t kPortValuesAnswerSize = 32;
// What the log shows in place of a secret setting's value.
constexpr const char kHiddenValue[] = "******";

bool meetsNeed(const Humo_Protocol& channel, const SettingForm& form, int mode) {
  switch (form.need) {
    case Need::Nothing:
      return true;
    case Need::Capability:
      return (channel.settings.capabilityMask & form.capability) == form.capability;
    case Need::Cellular:
      return TraitHasCellular(channel) == 1;
    case Need::NewFirmwareToWrite:
      return mode != 1 || channel.settings.newFirmware != 0;
  }
  return false;
}

bool confirmed(const Humo_Protocol& channel, WriteConfirm confirm, const char* answer) {
  if (confirm == WriteConfirm::OkOrOldPrompt && !channel.settings.newFirmware) return AnswerContains(answer, "\r>");
  return AnswerContains(answer, "OK");
}

// Sends a write command and judges the answer: 1 when confirmed, -30 when
// not, the form's code for a refusal, or the exchange's code.
int32_t exchangeWrite(Humo_Protocol& channel, const SettingForm& form, const char* command) {
  char answer[kMaxAnswerSize] = {};
  uint32_t size = form.answerSize < kMaxAnswerSize ? form.answerSize : kMaxAnswerSize;
  int32_t rc = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
  if (rc == kDeviceRefused) return form.refusalGives;
  if (rc < 0) return rc;
  return confirmed(channel, form.confirm, answer) ? 1 : kDeviceBadAnswer;
}

// Asks for the value (and, when the instrument refuses, for the fallback).
// The answer lands in `answer` (kMaxAnswerSize bytes). Returns the exchange's
// result; *viaFallback tells which command answered.
int32_t exchangeRead(Humo_Protocol& channel, const SettingForm& form, char* answer, bool* viaFallback) {
  uint32_t size = form.answerSize < kMaxAnswerSize ? form.answerSize : kMaxAnswerSize;
  *viaFallback = false;
  int32_t rc = DeviceCommand(channel, form.getCommand, '>', kCommandAnswerMs, answer, &size, nullptr);
  if (rc == kDeviceRefused && form.fallbackGet) {
    *viaFallback = true;
    size = form.answerSize < kMaxAnswerSize ? form.answerSize : kMaxAnswerSize;
    rc = DeviceCommand(channel, form.fallbackGet, '>', kCommandAnswerMs, answer, &size, nullptr);
  }
  return rc;
}

const char* foundMessage(const SettingForm& form, bool viaFallback) {
  return viaFallback && form.fallbackFoundMessage ? form.fallbackFoundMessage : form.foundMessage;
}

int32_t finish(const Humo_Protocol& channel, const char* failedMessage, int32_t result, uint32_t start) {
  if (result < 0) channel.Log(kLogFailure, failedMessage, result, ElapsedSince(channel, start));
  return result;
}

int32_t writeText(Humo_Protocol& channel, const SettingForm& form, const char* field, uint32_t start) {
  const size_t length = strnlen(field, form.maxChars);
  if (HoldsControlCharacter(field, length)) return kDeviceInvalidValue;
  char value[kCommandSize] = {};
  std::memcpy(value, field, length < sizeof value - 1 ? length : sizeof value - 1);
  char command[kCommandSize];
  std::snprintf(command, sizeof command, form.setFormat, value);
  int32_t rc = exchangeWrite(channel, form, command);
  if (rc == 1) {
    const bool secret = CommandCarriesSecret(command);
    channel.Log(kLogDetail, form.setMessage, secret ? kHiddenValue : value, ElapsedSince(channel, start));
  }
  return rc;
}

int32_t readText(Humo_Protocol& channel, const SettingForm& form, char* field, uint32_t start) {
  const uint32_t reads = form.repeatRead && channel.tries > 1 ? channel.tries : 1;
  const bool secret = CommandCarriesSecret(form.getCommand);
  for (uint32_t attempt = 0; attempt < reads; ++attempt) {
    char answer[kMaxAnswerSize] = {};
    bool viaFallback = false;
    int32_t rc = exchangeRead(channel, form, answer, &viaFallback);
    if (rc < 0) return rc;
    int32_t count = ParseTextValue(answer, form.at, form.promptMeansEmpty, form.shape, field, form.maxChars);
    if (count < 0) return count;
    if (count > 0) {
      channel.Log(kLogDetail, foundMessage(form, viaFallback), secret ? kHiddenValue : field, ElapsedSince(channel, start));
      return 1;
    }
    if (form.notFoundMessage) channel.Log(kLogDetail, form.notFoundMessage, ElapsedSince(channel, start));
  }
  return form.notFound;
}

int32_t writeNumber(Humo_Protocol& channel, const SettingForm& form, int32_t value, uint32_t start) {
  if (form.refuseNegative && value < 0) return kDeviceInvalidValue;
  char command[kCommandSize];
  std::snprintf(command, sizeof command, form.setFormat, static_cast<int>(value));
  int32_t rc = exchangeWrite(channel, form, command);
  if (rc == 1) channel.Log(kLogDetail, form.setMessage, static_cast<int>(value), ElapsedSince(channel, start));
  return rc;
}

int32_t readNumber(Humo_Protocol& channel, const SettingForm& form, int32_t* field, uint32_t start) {
  const uint32_t reads = form.repeatRead && channel.tries > 1 ? channel.tries : 1;
  for (uint32_t attempt = 0; attempt < reads; ++attempt) {
    char answer[kMaxAnswerSize] = {};
    bool viaFallback = false;
    int32_t rc = exchangeRead(channel, form, answer, &viaFallback);
    if (rc < 0) return rc;
    int32_t value = 0;
    if (ParseNumberValue(answer, form.at, &value)) {
      *field = value;
      channel.Log(kLogDetail, foundMessage(form, viaFallback), static_cast<int>(value), ElapsedSince(channel, start));
      return 1;
    }
    if (form.notFoundMessage) channel.Log(kLogDetail, form.notFoundMessage, ElapsedSince(channel, start));
  }
  return form.notFound;
}

}  // namespace

int ElapsedSince(const Humo_Protocol& channel, uint32_t start) { return static_cast<int>(channel.DSMilliseconds() - start); }

int32_t RunTextSetting(Humo_Protocol& channel, const SettingForm& form, char* field, int mode) {
  if (!field) return kDeviceMissingArgument;
  if (!meetsNeed(channel, form, mode)) return kDeviceUnsupported;
  const uint32_t start = channel.DSMilliseconds();
  int32_t result = mode == 1 ? writeText(channel, form, field, start) : readText(channel, form, field, start);
  if (mode != 1 && result == kDeviceEmptyAnswer && form.emptyAnswerEnds) return form.emptyAnswerEnds;
  return finish(channel, form.failedMessage, result, start);
}

int32_t RunNumberSetting(Humo_Protocol& channel, const SettingForm& form, int32_t* field, int mode) {
  if (!field) return kDeviceMissingArgument;
  if (!meetsNeed(channel, form, mode)) return kDeviceUnsupported;
  const uint32_t start = channel.DSMilliseconds();
  int32_t result = mode == 1 ? writeNumber(channel, form, *field, start) : readNumber(channel, form, field, start);
  return finish(channel, form.failedMessage, result, start);
}

namespace {

// A finite latitude (longitude) within its form's limit.
bool onEarth(const CoordinateForm& form, double value) { return std::isfinite(value) && std::fabs(value) <= form.limit; }

}  // namespace

int32_t RunCoordinateSetting(Humo_Protocol& channel, const CoordinateForm& form, double* field, int mode) {
  if (!field) return kDeviceMissingArgument;
  if (!(channel.settings.capabilityMask & kCapLocation)) return kDeviceUnsupported;
  const uint32_t start = channel.DSMilliseconds();
  char answer[kCoordinateAnswerSize] = {};
  uint32_t size = sizeof answer;
  int32_t result = 1;
  if (mode == 1 && !onEarth(form, *field)) {
    // Nothing is sent for a place not on earth; a huge value would not even
    // fit the command line.
    result = kDeviceInvalidValue;
  } else if (mode == 1) {
    char command[kCommandSize];
    if (*field == 0.0) {
      std::snprintf(command, sizeof command, "%s", form.clearCommand);
    } else {
      std::snprintf(command, sizeof command, form.setFormat, *field);
    }
    result = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
    if (result >= 0) result = AnswerContains(answer, "OK") ? 1 : kDeviceBadAnswer;
    if (result == 1) channel.Log(kLogDetail, form.setMessage, *field, ElapsedSince(channel, start));
  } else {
    result = DeviceCommand(channel, form.getCommand, '>', kCommandAnswerMs, answer, &size, nullptr);
    if (result >= 0) {
      double value = 0.0;
      if (!ParseCoordinate(answer, &value)) {
        channel.Log(kLogDetail, form.notFoundMessage, ElapsedSince(channel, start));
        result = kDeviceEmptyAnswer;
      } else if (!onEarth(form, value)) {
        result = kDeviceInvalidValue;
      } else {
        *field = value;
        channel.Log(kLogDetail, form.foundMessage, value, ElapsedSince(channel, start));
        result = 1;
      }
    }
  }
  return finish(channel, form.failedMessage, result, start);
}

int32_t RunPortValuesSetting(Humo_Protocol& channel, const PortValuesForm& form, uint8_t* field, int mode) {
  if (!field) return kDeviceMissingArgument;
  if (!(channel.settings.capabilityMask & form.capability)) {
    if (mode != 1) std::memset(field, form.valueWithoutCapability, kPortValueCount);
    return kDeviceUnsupported;
  }
  const uint32_t start = channel.DSMilliseconds();
  char answer[kPortValuesAnswerSize] = {};
  uint32_t size = sizeof answer;
  int32_t result = 1;
  if (mode == 1) {
    char command[kCommandSize];
    std::snprintf(command, sizeof command, form.setFormat, field[0], field[1], field[2], field[3], field[4]);
    result = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
    if (result >= 0) result = AnswerContains(answer, "OK") ? 1 : kDeviceBadAnswer;
    if (result == 1) {
      channel.Log(kLogDetail, form.setMessage, field[0], field[1], field[2], field[3], field[4], ElapsedSince(channel, start));
    }
  } else {
    result = DeviceCommand(channel, form.getCommand, '>', kCommandAnswerMs, answer, &size, nullptr);
    if (result >= 0) {
      uint8_t values[kPortValueCount] = {};
      int count = ParsePortValues(answer, values);
      if (count == kPortValueCount) {
        std::memcpy(field, values, kPortValueCount);
        channel.Log(kLogDetail, form.foundMessage, field[0], field[1], field[2], field[3], field[4],
                    ElapsedSince(channel, start));
        result = 1;
      } else {
        channel.Log(kLogDetail, form.shortMessage, count, kPortValueCount, ElapsedSince(channel, start));
        result = kDeviceBadAnswer;
      }
    }
  }
  return finish(channel, form.failedMessage, result, start);
}
