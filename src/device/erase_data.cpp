/*
 * Erases an instrument's data memory, but only after the connected instrument has given the name
 * held in the channel's record. EraseData gets the name through reportedName, which also picks the
 * character that ends the confirmation, compares it, and lets erase send "yes" and sort the answer
 * into result codes. The record must therefore hold the intended instrument's name beforehand.
 */
#include <cstring>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "device_command.h"
#include "device_maintenance.h"
#include "identification.h"
#include "setting_form.h"
#include "setting_members.h"

namespace {

// Erasing a large data memory takes the instrument a while.
constexpr size_t kNameChars = 8;

// Asks the instrument for its name; *terminator receives the character that
// ends its erase confirmation ('!' on old logger firmware).
int32_t reportedName(Humo_Protocol& channel, char name[kDeviceNameSize], char* terminator) {
  if (channel.settings.newFirmware) {
    *terminator = '>';
    return NameCommand(channel, name, 0);
  }
  *terminator = '!';
  // Given a destination, ParseShowCommand hands over the name and leaves the record alone;
  // otherwise EraseData would compare the new name with itself.
  return ParseShowCommand(channel, name);
}

int32_t erase(Humo_Protocol& channel, char terminator) {
  char answer[32] = {};
  uint32_t size = sizeof answer;
  int32_t rc = DeviceCommand(channel, "yes\r", terminator, kEraseAnswerMs, answer, &size, nullptr);
  // A refusal or silence is reported as a DataFlash failure; other exchange errors go back
  // unchanged.
  if (rc == kDeviceRefused || rc == kDeviceNoAnswerLastTry || rc == kDeviceNoAnswer) return kDeviceDataFlashFailed;
  if (rc < 0) return rc;
  if (AnswerContains(answer, "OK")) return 1;
  if (AnswerContains(answer, "DataFlash FAIL")) return kDeviceDataFlashFailed;
  return kDeviceBadAnswer;
}

}  // namespace

int32_t EraseData(Humo_Protocol& channel) {
  const uint32_t start = channel.DSMilliseconds();
  char name[kDeviceNameSize] = {};
  char terminator = '>';
  int32_t rc = reportedName(channel, name, &terminator);
  if (rc < 1) {
    channel.Log(kLogFailure, "EraseData failed checking the identity of device (error %d)", rc);
    return kDeviceWrongIdentity;
  }
  // At most eight characters count, case included; a shorter name must match up to its end.
  if (std::strncmp(name, channel.settings.deviceName, kNameChars) != 0) {
    channel.Log(kLogFailure, "EraseData: Identity mismatch. Class: %s, Device: %s", channel.settings.deviceName,
                name);
    return kDeviceWrongIdentity;
  }
  rc = erase(channel, terminator);
  if (rc == 1) {
    channel.Log(kLogDetail, "InitializeDevice erased device data (%d ms)", ElapsedSince(channel, start));
  } else if (rc == kDeviceDataFlashFailed) {
    channel.Log(kLogFailure, "EraseData failed due to a broken DataFlash (%d ms)", ElapsedSince(channel, start));
  } else {
    channel.Log(kLogFailure, "EraseData failed with error %d (%d ms)", rc, ElapsedSince(channel, start));
  }
  return rc;
}
