// After an update: erasing the instrument's stored data and setting its
// clock, each the way the instrument's type needs it.
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "channel_codes.h"
#include "device_maintenance.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "session_answers.h"

namespace {

constexpr uint32_t kSetSecondsTimeoutMs = 20000;
constexpr uint32_t kReplySize = 32;
// DeviceTime's mode that sets the clock.
constexpr int kSetClock = 1;

// Loggers whose erase goes through the channel's identity-checked erase.
bool erasesThroughChannel(int8_t type) {
  return type == kTypeTL3B || type == kTypeTL30 || type == kTypeRB || type == kTypeNX7 || type == kTypeQLG;
}

// Instruments that confirm an erase asked with "yes" themselves.
bool erasesOnConfirmation(int8_t type) {
  return type == kTypeTQ || type == kTypePW70 || type == kTypePW || type == kTypeHSRB || type == kTypeHR ||
         type == kTypeHG9 || type == kTypeHVS;
}

// Instruments whose clock is a count of seconds set with "set -sec".
bool keepsSecondsClock(int8_t type) {
  return type == kTypePW70 || type == kTypeHSRB || type == kTypeHG9 || type == kTypeHVS || type == kTypePLOTNODE;
}

}  // namespace

int32_t Orva_protocol::DPEraseData() {
  if (erasesThroughChannel(identityType)) return EraseData(channel);
  if (!erasesOnConfirmation(identityType)) return kProtocolNotForThisType;

  char reply[kReplySize];
  uint32_t elapsed = 0;
  int32_t status = Exchange("yes\r", kEraseAnswerMs, reply, sizeof reply, &elapsed);
  if (status > 0) status = JudgeConfirmation(reply, true);
  if (status > 0) {
    Log(kLogMilestone, "DPEraseData erased device data (%d ms)", static_cast<int>(elapsed));
  } else if (status == kProtocolDataFlashFailed) {
    Log(kLogFailure, "DPEraseData failed due to a broken DataFlash (%d ms)", static_cast<int>(elapsed));
  } else {
    Log(kLogFailure, "DPEraseData failed with error %d (%d ms)", status, static_cast<int>(elapsed));
  }
  return status;
}

int32_t Orva_protocol::DPSetTime() {
  if (!identity.setClockAfterUpdate) return kProtocolNotForThisType;

  long value = 0;
  uint32_t elapsed = 0;
  int32_t status;
  if (keepsSecondsClock(identityType)) {
    errno = 0;
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) {
      Log(kLogFailure, "DPSetTime failed to get system time with error %d", errno);
      return kProtocolBadAnswer;
    }
    value = static_cast<long>(now) + DSTimeZoneOffset() - static_cast<long>(kUnixTimeOf2000);
    char command[40];
    std::snprintf(command, sizeof command, "set -sec %ld\r", value);
    char reply[kReplySize];
    status = Exchange(command, kSetSecondsTimeoutMs, reply, sizeof reply, &elapsed);
    if (status > 0) status = JudgeConfirmation(reply, false);
  } else {
    int32_t now = 0;  // 0: the computer's current time, which DeviceTime gives back
    status = DeviceTime(channel, &now, kSetClock);
    value = now;
  }
  if (status > 0) {
    Log(kLogDetail, "DPSetTime set the time to: %ld", value);
  } else {
    Log(kLogDetail, "DPSetTime got error %d (%d ms)", status, static_cast<int>(elapsed));
  }
  return status;
}
