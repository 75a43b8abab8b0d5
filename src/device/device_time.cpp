/*
 * Reads or sets an instrument's clock, which counts local time in seconds from a fixed base.
 * DeviceTime checks the capability, then hands over to setClock or readClock, and these pick the
 * command form from the record's capability mask and firmware flag. Instruments with the seconds
 * capability exchange one number; the others use a date and a time, which brokenDown and
 * instrumentTimeOf convert in the two directions. The channel's record must therefore be filled
 * before the first call.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "device_command.h"
#include "local_time.h"
#include "device_maintenance.h"
#include "member_answers.h"
#include "setting_form.h"

namespace {

constexpr uint32_t kReadWaitMs = 2200;
constexpr uint32_t kTimeAnswerSize = 48;

// The date and time an instrument time stands for, read without any zone
// conversion (the instrument counts local time).
struct tm brokenDown(int64_t instrumentTime) {
  // The UTC breakdown keeps the count as it stands: a value that stands for 14:00 local gives the
  // fields 14:00, whatever zone the computer is in.
  time_t t = static_cast<time_t>(instrumentTime + kUnixTimeOf2000);
  struct tm parts {};
  UtcTimeOf(t, &parts);
  return parts;
}

// The instrument time for a local date and time, taken with the computer's
// current daylight-saving state; false when it cannot be represented.
bool instrumentTimeOf(const DeviceDateTime& d, int32_t* instrumentTime) {
  // Widened to 64 bits first, so that extreme parsed values cannot overflow in the subtraction;
  // the range check then guards the casts to int.
  const int64_t year = static_cast<int64_t>(d.year) - 1900;
  const int64_t month = static_cast<int64_t>(d.month) - 1;
  if (year < INT_MIN || year > INT_MAX || month < INT_MIN) return false;
  time_t now = time(nullptr);
  struct tm current {};
  LocalTimeOf(now, &current);
  struct tm parts {};
  parts.tm_year = static_cast<int>(year);
  parts.tm_mon = static_cast<int>(month);
  parts.tm_mday = d.day;
  parts.tm_hour = d.hour;
  parts.tm_min = d.minute;
  parts.tm_sec = d.second;
  // Passing today's state keeps mktime from choosing one by the date: in a zone with summer time,
  // a July time read in January is taken as standard time.
  parts.tm_isdst = current.tm_isdst;
  // -1 is also a valid result (one second before 1970), so only -1 together with a set errno
  // counts as failure, and errno must be cleared first.
  errno = 0;
  time_t unixTime = mktime(&parts);
  if (unixTime == static_cast<time_t>(-1) && errno != 0) return false;
  // mktime takes the zone out and the offset puts it back: with an offset of 3600, a local time 10
  // seconds past the base gives -3590 + 3600 = 10.
  const int64_t value = static_cast<int64_t>(unixTime) + DSTimeZoneOffset() - kUnixTimeOf2000;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *instrumentTime = static_cast<int32_t>(value);
  return true;
}

// Old firmware need not say OK; the mark the caller passes is enough. New firmware gets no such
// allowance.
bool confirmedByOldFirmware(const Humo_Protocol& channel, const char* answer, const char* oldMark) {
  return !channel.settings.newFirmware && AnswerContains(answer, oldMark);
}

// Sets the clock to *instrumentTime, or to the computer's time when the pointer is null or the
// value is 0; a value of 0 is then replaced by the time used. Negative times are refused before a
// command is sent.
int32_t setClock(Humo_Protocol& channel, int32_t* instrumentTime, uint32_t start) {
  const DeviceSettingsRecord& record = channel.settings;
  const bool seconds = (record.capabilityMask & kCapClockSeconds) != 0;
  int64_t value = 0;
  struct tm parts {};
  if (instrumentTime && *instrumentTime != 0) {
    if (*instrumentTime < 0) return kDeviceInvalidValue;
    value = *instrumentTime;
    parts = brokenDown(value);
  } else {
    errno = 0;
    time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) {
      channel.Log(kLogFailure, "DeviceTime failed to get system time with error %d", errno);
      return kDeviceBadAnswer;
    }
    value = DSTimeZoneOffset() + static_cast<int64_t>(now) - kUnixTimeOf2000;
    if (instrumentTime) *instrumentTime = static_cast<int32_t>(value);
    LocalTimeOf(now, &parts);
  }

  char command[48];
  char answer[kTimeAnswerSize] = {};
  uint32_t size = sizeof answer;
  // Without the seconds capability the setting takes two commands, the time first and the date
  // after it.
  if (!seconds) {
    std::snprintf(command, sizeof command, "set -t %d:%d:%d\r", parts.tm_hour, parts.tm_min, parts.tm_sec);
    int32_t rc = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
    if (rc >= 0 && (AnswerContains(answer, "OK") || confirmedByOldFirmware(channel, answer, "\r>"))) {
      channel.Log(kLogDetail, "DeviceTime set device time to %d:%02d:%02d (%d ms)", parts.tm_hour, parts.tm_min,
                  parts.tm_sec, ElapsedSince(channel, start));
    }
  }

  if (seconds) {
    std::snprintf(command, sizeof command, "set -sec %lu\r", static_cast<unsigned long>(value));
  } else {
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 are sent as 2025-1.
    std::snprintf(command, sizeof command, "set -d %d-%d-%d\r", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
  }
  // DeviceCommand takes the size by address, so it is set back to the full buffer before the
  // answer is used again.
  size = sizeof answer;
  int32_t rc = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
  if (rc < 0) return rc;
  if (!AnswerContains(answer, "OK") && !confirmedByOldFirmware(channel, answer, ">")) return kDeviceBadAnswer;
  if (seconds) {
    channel.Log(kLogDetail, "DeviceTime set device orvaseconds to %d (%d ms)", static_cast<int>(value),
                ElapsedSince(channel, start));
  } else {
    channel.Log(kLogDetail, "DeviceTime set device date to %d-%d-%d (%d ms)", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, ElapsedSince(channel, start));
  }
  return 1;
}

// Reads the clock. *outOfRange tells that the instrument reported a time
// this system cannot represent (the value is then 0).
int32_t readClock(Humo_Protocol& channel, int32_t* instrumentTime, bool* outOfRange, uint32_t start) {
  const DeviceSettingsRecord& record = channel.settings;
  const bool seconds = (record.capabilityMask & kCapClockSeconds) != 0;
  // Old firmware is asked with "time" and new with "get -t"; both answers go through the same date
  // parser below.
  const char* command = seconds ? "get -sec\r" : record.newFirmware ? "get -t\r" : "time\r";
  char answer[kTimeAnswerSize] = {};
  uint32_t size = sizeof answer;
  if (DeviceCommand(channel, command, '>', kReadWaitMs, answer, &size, nullptr) < 0) return kDeviceBadAnswer;

  if (seconds) {
    uint64_t found = 0;
    if (!ParseDeviceSeconds(answer, &found)) return kDeviceBadAnswer;
    // The count is cut to LONG_MAX for the log only, because long may have just 32 bits.
    channel.Log(kLogDetail, "DeviceTime found device date/timr %ld OrvaSeconds (%d ms)",
                static_cast<long>(found > LONG_MAX ? LONG_MAX : found), ElapsedSince(channel, start));
    // Counts above 2147483647 do not fit the caller's variable; outOfRange lets DeviceTime keep
    // the 0 instead of storing -1.
    if (found > INT32_MAX) {
      *instrumentTime = 0;
      *outOfRange = true;
      return kDeviceBadAnswer;
    }
    *instrumentTime = static_cast<int32_t>(found);
    return 1;
  }

  DeviceDateTime d{};
  // A result below six means an incomplete date and time, rejected before *instrumentTime is
  // touched.
  if (ParseDeviceDateTime(answer, &d) < 6) return kDeviceBadAnswer;
  int32_t value = 0;
  const bool represented = instrumentTimeOf(d, &value);
  *instrumentTime = value;
  channel.Log(kLogDetail, "DeviceTime found device date/time %d-%d-%d %d:%02d:%02d or %ld (%d ms)", d.year,
              d.month, d.day, d.hour, d.minute, d.second, static_cast<long>(value), ElapsedSince(channel, start));
  if (!represented) {
    *outOfRange = true;
    return kDeviceBadAnswer;
  }
  return 1;
}

}  // namespace

// Mode 1 sets the clock and any other value reads it. A null instrumentTime is accepted only for
// setting. Without the clock capability no command is sent and -1 is stored.
int32_t DeviceTime(Humo_Protocol& channel, int32_t* instrumentTime, int mode) {
  if (!(channel.settings.capabilityMask & kCapClock)) {
    if (instrumentTime) *instrumentTime = -1;
    return kDeviceUnsupported;
  }
  if (mode != 1 && !instrumentTime) return kDeviceMissingArgument;
  const uint32_t start = channel.DSMilliseconds();
  bool outOfRange = false;
  int32_t result = mode == 1 ? setClock(channel, instrumentTime, start)
                             : readClock(channel, instrumentTime, &outOfRange, start);
  if (result < 0) {
    // After a failed read the caller finds -1, or 0 when the instrument gave a time that does not
    // fit.
    if (mode != 1 && !outOfRange) *instrumentTime = -1;
    channel.Log(kLogFailure, "DeviceTime failed with error %d (%d ms)", result, ElapsedSince(channel, start));
  }
  return result;
}
