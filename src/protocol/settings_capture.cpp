// Reading and writing the settings of the instruments that take one command
// per setting, into and out of the session's instrument settings record.
#include <climits>
#include <cstdio>
#include <cstring>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "command_text.h"
#include "instrument_settings_table.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "record_sets.h"
#include "settings_rounds.h"

namespace {

constexpr uint32_t kSettingTimeoutMs = 2000;
constexpr uint32_t kWriteReplySize = 32;
constexpr size_t kCommandSize = 256;  // the longest: "set -fvals " and 128 characters

// The numbered calibration entries: the PLOTNODE keeps 7 named "-cal1" to
// "-cal7", every other kind 20 named "-cal 0" to "-cal 19".
struct CalibrationNames {
  const char* name;
  int first;
  int count;
};
CalibrationNames calibrationNamesOf(int8_t type) {
  if (type == kTypePLOTNODE) return {"-cal", 1, 7};
  return {"-cal ", 0, kCalibrationTextCount};
}

}  // namespace

int32_t Orva_protocol::GetInstInfo(uint32_t mask) {
  if (mask == 0) {
    Log(kLogMilestone, "GetInstInfo should be called with non-zero flags");
    return 0;
  }
  instrumentSettings.type = identityType;
  const int32_t result =
      RunSettingRounds(mask, SettingsDirection::Read, [this](uint32_t bit) { return ReadInstSetting(bit); });
  if (result < 0) Log(kLogMilestone, "GetInstInfo could not collect all settings");
  return result;
}

int32_t Orva_protocol::SetInstInfo(uint32_t mask) {
  if (mask == 0) {
    Log(kLogMilestone, "SetInstInfo should be called with non-zero flags");
    return 0;
  }
  const int32_t result =
      RunSettingRounds(mask, SettingsDirection::Write, [this](uint32_t bit) { return WriteInstSetting(bit); });
  if (result < 0) Log(kLogMilestone, "SetInstInfo could not restore all settings");
  return result;
}

int32_t Orva_protocol::ReadInstSetting(uint32_t bit) {
  // The bit holds a value again only when this read gives one.
  instrumentSettings.mask &= ~bit;
  if (bit == kInstSettingCalList) return ReadCalibrationList();
  if (bit == kInstSettingUserRecords || bit == kInstSettingEquations) {
    const bool user = bit == kInstSettingUserRecords;
    RecordSet& set = user ? userRecords : equationRecords;
    const int32_t rc = GetRecords_Serial(*this, &set, user ? kUserRecords : kEquationRecords);
    if (rc <= 0) return rc;
    if (set.count > 0) instrumentSettings.mask |= bit;
    return 1;
  }

  const SettingCommand* command = FindSettingCommand(bit, identityType);
  if (!command) return 0;
  int32_t status = ReadSettingPart(command->parts[0]);
  bool done = status == 1;
  // The second field is read only when the first was, except the plot
  // node's two calibrations, which are asked for both; the bit needs both,
  // and the step fails with the first failure.
  if (command->parts[1].read && (done || bit == kInstSettingCalPair)) {
    const int32_t second = ReadSettingPart(command->parts[1]);
    if (done) status = second;
    done = done && second == 1;
  }
  if (done) instrumentSettings.mask |= bit;
  // Instruments without a sampling setting answer its read with an error,
  // and an instrument without the humidity adjustment lacks that pair: the
  // run goes on as if nothing had failed.
  if (bit == kInstSettingSample && status < 0) status = 1;
  if (bit == kInstSettingHadjTau) status = 1;
  return status;
}

int32_t Orva_protocol::ReadSettingPart(const SettingPart& part) {
  const SettingField field = part.field(instrumentSettings);
  if (field.text) return GetValueString(part.read, kSettingTimeoutMs, field.text, static_cast<uint32_t>(field.width));
  long value = 0;
  const int32_t rc = GetValueLong(part.read, kSettingTimeoutMs, &value);
  if (rc != 1) return rc;
  if (value < INT32_MIN || value > INT32_MAX) {
    Log(kLogMilestone, "GetInstInfo found %s \"%ld\" out of range", part.read, value);
    return kProtocolBadAnswer;
  }
  *field.number = static_cast<int32_t>(value);
  return 1;
}

int32_t Orva_protocol::ReadCalibrationList() {
  const CalibrationNames names = calibrationNamesOf(identityType);
  int read = 0;
  int32_t rc = 1;
  for (; read < names.count; ++read) {
    char command[32];
    std::snprintf(command, sizeof command, "get %s%d", names.name, names.first + read);
    rc = GetValueString(command, kSettingTimeoutMs, instrumentSettings.cal[read],
                        sizeof instrumentSettings.cal[read] - 1);
    if (rc != 1) break;
  }
  // The list ends at its first empty entry: nothing of an earlier, longer
  // list may follow it.
  for (int i = read; i < kCalibrationTextCount; ++i) instrumentSettings.cal[i][0] = '\0';
  if (read == 0) return rc;
  instrumentSettings.mask |= kInstSettingCalList;
  return 1;
}

int32_t Orva_protocol::WriteInstSetting(uint32_t bit) {
  if (bit == kInstSettingCalList) return WriteCalibrationList();
  if (bit == kInstSettingUserRecords || bit == kInstSettingEquations) {
    const bool user = bit == kInstSettingUserRecords;
    const int32_t rc = SetRecords_Serial(*this, user ? &userRecords : &equationRecords,
                                         user ? kUserRecords : kEquationRecords);
    return rc > 0 ? 1 : rc;
  }

  const SettingCommand* command = FindSettingCommand(bit, identityType);
  if (!command || !command->parts[0].write) return 0;
  if (!command->parts[1].write) return WriteSettingPart(command->parts[0], bit);
  // Both fields are sent even when the first is refused; the pair counts as
  // written only when both were.
  const SettingPart& first = command->parts[command->writeBackwards ? 1 : 0];
  const SettingPart& second = command->parts[command->writeBackwards ? 0 : 1];
  const int32_t firstStatus = WriteSettingPart(first, bit);
  const int32_t secondStatus = WriteSettingPart(second, bit);
  if (secondStatus < 0) return secondStatus;
  return firstStatus < 0 ? firstStatus : secondStatus;
}

int32_t Orva_protocol::WriteSettingPart(const SettingPart& part, uint32_t bit) {
  const SettingField field = part.field(instrumentSettings);
  char command[kCommandSize];
  if (field.text) {
    // Values come from the instrument or from the settings file: one holding
    // a control character would end this command and start another.
    const size_t length = strnlen(field.text, field.width);
    if (HoldsControlCharacter(field.text, length)) {
      Log(kLogFailure, "SetInstInfo did not send \"%s\": its value holds a control character", part.write);
      return kProtocolInvalidValue;
    }
    std::snprintf(command, sizeof command, "%s %.*s\r", part.write, static_cast<int>(length), field.text);
  } else {
    std::snprintf(command, sizeof command, "%s %ld\r", part.write, static_cast<long>(*field.number));
  }

  char reply[kWriteReplySize];
  uint32_t elapsed = 0;
  int32_t status = Exchange(command, kSettingTimeoutMs, reply, sizeof reply, &elapsed);
  if (status == kDeviceRefused && bit == kInstSettingSerialNumber) status = kProtocolSerialNumberRefused;
  // A write counts only when the instrument confirms it.
  if (status >= 0) status = AnswerContains(reply, "OK") ? 1 : kProtocolBadAnswer;
  if (status != 1) {
    Log(kLogMilestone, "SetInstInfo received error %d executing \"%s\" (%d ms)", status, part.write,
        static_cast<int>(elapsed));
    return status;
  }
  if (field.text) {
    Log(kLogMilestone, part.writeMessage, field.text, static_cast<int>(elapsed));
  } else {
    Log(kLogMilestone, part.writeMessage, static_cast<long>(*field.number), static_cast<int>(elapsed));
  }
  return 1;
}

int32_t Orva_protocol::WriteCalibrationList() {
  const CalibrationNames names = calibrationNamesOf(identityType);
  int32_t status = 1;
  for (int i = 0; i < names.count && instrumentSettings.cal[i][0]; ++i) {
    const char* entry = instrumentSettings.cal[i];
    const size_t length = strnlen(entry, sizeof instrumentSettings.cal[i] - 1);
    const int number = names.first + i;
    if (HoldsControlCharacter(entry, length)) {
      Log(kLogFailure, "SetInstInfo did not send cal %d: its value holds a control character", number);
      status = kProtocolInvalidValue;
      continue;
    }
    char command[kCommandSize];
    std::snprintf(command, sizeof command, "set %s%d %.*s\r", names.name, number, static_cast<int>(length), entry);
    char reply[kWriteReplySize];
    uint32_t elapsed = 0;
    int32_t rc = Exchange(command, kSettingTimeoutMs, reply, sizeof reply, &elapsed);
    if (rc >= 0) rc = AnswerContains(reply, "OK") ? 1 : kProtocolBadAnswer;
    if (rc == 1) {
      Log(kLogMilestone, "SetInstInfo set cal %d to \"%s\" (%d ms)", number, entry, static_cast<int>(elapsed));
      continue;
    }
    Log(kLogMilestone, "SetInstInfo received error %d setting cal %d (%d ms)", rc, number, static_cast<int>(elapsed));
    status = rc;
    // An instrument that stopped answering or echoes takes none of the rest.
    if (rc == kDeviceNoAnswer || rc == kDeviceEcho || rc == kDeviceRelayActive) break;
  }
  return status;
}
