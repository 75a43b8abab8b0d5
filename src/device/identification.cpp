/*
 * Finds out which instrument is connected and fills its identity in the channel's record.
 * VerCommand sends "get -ver" in a loop and sorts the answers: a version line goes to
 * takeVersionAnswer, loader answers end as errors, and a refusal after an earlier problem points
 * to a Tl3 logger with old firmware, which ParseShowCommand can read through "show".
 * SetCapabilities is called last, on the record as these steps left it.
 */
#include "identification.h"

#include <cctype>
#include <cstring>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "device_classes.h"
#include "device_command.h"

namespace {

constexpr uint32_t kRadioVersionWaitMs = 720;
constexpr uint32_t kSerialVersionWaitMs = 360;
constexpr uint32_t kRetryPauseMs = 360;
constexpr uint32_t kLoaderPromptPauseMs = 3000;
constexpr int kMaxBareAnswers = 3;
// Version 1.10 in the record's form: 1*100 + 1*10 + 0.
constexpr int32_t kLowestShowVersion = 110;

// Clears only the class, version and firmware flag; device name, serial number and capability mask
// stay.
void clearIdentity(DeviceSettingsRecord* record) {
  record->newFirmware = 0;
  record->deviceClass = kClassUnknown;
  record->className[0] = '\0';
  record->versionText[0] = '\0';
  record->version = 0;
}

void setClass(DeviceSettingsRecord* record, int8_t deviceClass) {
  record->deviceClass = deviceClass;
  std::strncpy(record->className, DeviceClassName(deviceClass), sizeof record->className - 1);
  // strncpy writes no end mark when the name fills all 31 characters.
  record->className[sizeof record->className - 1] = '\0';
}

// Takes a version answer holding '.': its first line becomes the version text
// and, when it scans as "<word> M.ab", the identity. Returns 1 when the
// identity was set, 0 when the line has no end yet, -30 when it does not scan.
int32_t takeVersionAnswer(Humo_Protocol& channel, const char* answer) {
  DeviceSettingsRecord& record = channel.settings;
  const char* line = SkipCarriageReturns(answer);
  // Checked before the record is touched, so a cut-off line changes nothing there and VerCommand
  // can ask again.
  if (!std::strchr(line, '\r')) return 0;
  CopyUntilCr(record.versionText, sizeof record.versionText - 1, line);
  VersionLine scanned;
  ScanVersionLine(record.versionText, &scanned);
  // The version text is already stored at this point; VerCommand clears it if it ends with an
  // error.
  if (scanned.values < 3) return kDeviceBadAnswer;
  record.version = scanned.version;
  record.newFirmware = 1;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char* c = scanned.word; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  setClass(&record, DeviceClassOfWord(scanned.word));
  SetCapabilities(&record);
  return 1;
}

}  // namespace

int32_t VerCommand(Humo_Protocol& channel, int skipShow) {
  DeviceSettingsRecord& record = channel.settings;
  // A logger already known to run old firmware has no "get", so "show" is used at once.
  if (record.deviceClass == kClassTl3 && !record.newFirmware) return ParseShowCommand(channel, nullptr);

  const uint32_t start = channel.DSMilliseconds();
  const uint32_t wait = channel.onRadio() ? kRadioVersionWaitMs : kSerialVersionWaitMs;
  int32_t result = 1;
  int bareAnswers = 0;
  char answer[32] = {};
  // A tries value of 1 allows four passes, a value of 3 allows six, unless bare answers restart
  // the count.
  for (uint32_t pass = 0; pass < channel.tries + 3; ++pass) {
    uint32_t size = sizeof answer;
    int32_t rc = DeviceCommand(channel, "get -ver\r", '>', wait, answer, &size, nullptr);
    // With a single attempt per exchange, silence uses up one pass here; with more attempts it
    // ends the loop further down.
    if (channel.tries == 1 && rc == kDeviceNoAnswer) {
      result = kDeviceNoAnswer;
      continue;
    }
    // One character followed by the prompt, such as "g>", is taken as an echo and not as an
    // answer.
    if (answer[0] != '\0' && answer[1] == '>') {
      result = kDeviceEcho;
      continue;
    }
    if (std::strcmp(answer, "\r") == 0 || std::strcmp(answer, ">") == 0) {
      result = kDeviceBadAnswer;
      if (++bareAnswers >= kMaxBareAnswers) break;
      // The largest uint32_t wraps to 0 in the loop's ++pass. bareAnswers is not reset, so this
      // happens at most twice and the third bare answer ends the loop: tries 2 gives at most 3 * 5
      // = 15 exchanges.
      pass = static_cast<uint32_t>(-1);  // the count starts again
      channel.DSPause(wait);
      continue;
    }
    if (rc > 0 || rc == kDeviceRefused) {
      if (std::strchr(answer, '.')) {
        int32_t taken = takeVersionAnswer(channel, answer);
        if (taken == 1) {
          channel.Log(kLogDetail, "VerCommand found \"%s\" ver %d (%d ms)", record.versionText, record.version,
                      static_cast<int>(channel.DSMilliseconds() - start));
          // An earlier pass may have left an error in result.
          result = 1;
          break;
        }
        if (taken < 0) result = taken;
        channel.DSPause(kRetryPauseMs);
      } else if (std::strchr(answer, '+')) {
        const char* p = SkipCarriageReturns(answer);
        if (p[0] == '+' && std::strlen(p) >= 4) {
          result = kDeviceLoaderAnswered;
          break;
        }
      } else if (std::strchr(answer, '$')) {
        // The first '$' brings a long pause and another pass; a second one, with no other result
        // recorded in between, ends the loop.
        if (result == kDeviceLoaderPrompt) break;
        result = kDeviceLoaderPrompt;
        channel.DSPause(kLoaderPromptPauseMs);
      } else if (rc == kDeviceRefused) {
        // result is still 1 only when no earlier pass recorded a problem, so a refusal on the
        // first pass is retried before the class is decided.
        if (result == 1) {
          result = kDeviceBadAnswer;
          channel.DSPause(kRetryPauseMs);
          continue;
        }
        // A second refusal: a Tl3 logger whose old firmware has no "get".
        record.newFirmware = 0;
        // ParseShowCommand accepts only class Tl3 with newFirmware 0, so both are set before the
        // call; SetCapabilities follows it and sees the version that "show" delivered.
        setClass(&record, kClassTl3);
        channel.Log(kLogDetail, "VerCommand found Tl3 with old firmware (%d ms)",
                    static_cast<int>(channel.DSMilliseconds() - start));
        if (!skipShow) ParseShowCommand(channel, nullptr);
        SetCapabilities(&record);
        result = 1;
        break;
      } else {
        result = kDeviceBadAnswer;
        channel.Log(kLogDetail, "VerCommand couldn't deciper \"%s\" (%d ms)", answer,
                    static_cast<int>(channel.DSMilliseconds() - start));
      }
      continue;
    }
    if (rc == kDeviceNoAnswer) {
      result = kDeviceNoAnswer;
      break;
    }
    result = rc;
  }
  if (result < 0) {
    channel.Log(kLogFailure, "VerCommand failed with error %d (%d ms)", result,
                static_cast<int>(channel.DSMilliseconds() - start));
    // Keeps an identity from an earlier call or a half-understood answer from outliving the
    // failure.
    clearIdentity(&record);
  }
  return result;
}

// With nameDestination set, only the name is delivered and the record stays as it is. With null,
// the answer fills the record, and a single missing item voids the reading.
int32_t ParseShowCommand(Humo_Protocol& channel, char* nameDestination) {
  DeviceSettingsRecord& record = channel.settings;
  if (record.deviceClass != kClassTl3 || record.newFirmware) {
    channel.Log(kLogFailure, "ParseShowCommand doesn't work with devices running \"new\" firmware.");
    return kDeviceInvalidValue;
  }
  const uint32_t start = channel.DSMilliseconds();
  char answer[180] = {};
  uint32_t size = sizeof answer;
  int32_t rc = DeviceCommand(channel, "show\r", '>', kCommandAnswerMs, answer, &size, nullptr);

  if (nameDestination) {
    if (rc < 0) return rc;
    ShowAnswer show;
    ScanShowAnswer(answer, &show);
    std::memcpy(nameDestination, show.name, sizeof show.name);
    return show.hasId ? 1 : kDeviceBadAnswer;
  }

  // One bit per missing item: 1 name, 2 version, 4 radio mode, 8 wake interval, 16 resets. A
  // logged 10 means that version and wake interval were missing.
  int errors = 0;
  int versionValues = 0;
  if (rc > 0) {
    ShowAnswer show;
    ScanShowAnswer(answer, &show);
    if (show.hasId) {
      std::memcpy(record.deviceName, show.name, sizeof show.name);
    } else {
      errors += 1;
    }
    if (show.hasVersion) {
      std::memcpy(record.versionText, show.versionText, sizeof show.versionText);
      versionValues = show.versionValues;
      if (show.versionValues == 3) record.version = show.version;
    }
    if (!show.hasVersion || show.versionValues != 3) errors += 2;
    // Version 1.09 is stored as 109 and ends the reading here, ahead of the cleanup below, so the
    // name and version taken so far stay in the record.
    if (record.version < kLowestShowVersion) return kDeviceNotInThisBuild;
    if (show.hasRadio) {
      record.radioMode = show.radioMode;
    } else {
      errors += 4;
    }
    if (show.hasWake) {
      record.wakeInterval = show.wakeInterval;
    } else {
      errors += 8;
    }
    if (show.hasResets) {
      channel.resets = show.resets;
    } else {
      errors += 16;
    }
  }
  // Nothing taken from "show" fills the serial number, so a value left from before is dropped on
  // success and failure alike.
  record.serialNumber[0] = '\0';

  const int elapsed = static_cast<int>(channel.DSMilliseconds() - start);
  if (rc <= 0 || errors != 0) {
    // The first number is the exchange's own result when that failed, otherwise the count of
    // version values scanned.
    channel.Log(kLogFailure, "ParseShowCommand failed with errors %d and %d (%d ms)", rc <= 0 ? rc : versionValues,
                errors, elapsed);
    record.deviceName[0] = '\0';
    record.versionText[0] = '\0';
    record.version = -1;
    record.wakeInterval = -1;
    record.radioMode = 0;
    return kDeviceBadAnswer;
  }
  channel.Log(kLogFailure, "ParseShowCommand found %s:%s:%d:%d:%d (%d ms)", record.deviceName, record.versionText,
              record.radioMode, record.wakeInterval, channel.resets, elapsed);
  return 1;
}
