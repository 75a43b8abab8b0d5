// Capturing an instrument's settings before an update and writing them back
// after it, by the instrument's family: loggers as a whole through the
// channel's settings record, digital sensors through the SDI-12 object, and
// every other kind one command per setting.
#include <cstring>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "command_text.h"
#include "device_settings.h"
#include "instrument_settings_table.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "settings_file.h"
#include "trait.h"

namespace {

constexpr uint32_t kSensorSelectTimeoutMs = 2000;
constexpr uint32_t kSensorSelectReplySize = 32;
constexpr int kDeviceSettingsRead = 0;
constexpr int kDeviceSettingsWrite = 1;

// The settings a logger's capture reads; 0 for the other kinds.
uint32_t loggerCaptureMask(int8_t type) {
  switch (type) {
    case kTypeTL30:
    case kTypeNX7:
    case kTypeQLG:
      return 0x07FFEFFF;
    case kTypeTL3B:
      return 0x08000077;
    case kTypeRB:
      return 0x00000D07;
    default:
      return 0;
  }
}

// The settings of a logger's cellular modem.
constexpr uint32_t kCellularSettings =
    kSettingApn | kSettingApnUser | kSettingApnPassword | kSettingHost | kSettingAuthKey | kSettingIpPort;

bool isLogger(int8_t type) { return loggerCaptureMask(type) != 0; }

// A serial number is one word of printable characters: a blank would split
// the command that carries it, a control character end it early.
bool isSerialNumberText(const char* text) {
  const size_t length = std::strlen(text);
  return !HoldsControlCharacter(text, length) && std::strchr(text, ' ') == nullptr;
}

// Copies at most kSerialNumberMaxLength characters of `text` into a serial
// number field.
void copySerialNumber(char (&field)[kSerialNumberMaxLength + 1], const char* text) {
  const size_t length = strnlen(text, kSerialNumberMaxLength);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace

uint32_t Orva_protocol::ConnectedCaptureMask() const {
  // The HG9's version is the one DPConnect copied into the logger record.
  const int32_t version = identityType == kTypeHG9 ? loggerSettings.version : static_cast<int32_t>(identity.version);
  return InstrumentCaptureMask(identityType, version > 0 ? static_cast<uint32_t>(version) : 0);
}

void Orva_protocol::LeaveOutWhatTheLoggerLacks(bool readFromFile) {
  DeviceSettingsRecord& s = loggerSettings;
  // The logger connected now decides: a file may come from another logger.
  s.capabilityMask = channel.settings.capabilityMask;
  // Only a logger with the extended settings takes a trait back (reading
  // the radio parameters reads it too, to learn whether a radio is fitted).
  if (!(s.capabilityMask & kCapExtendedSettings)) s.settingsMask &= ~kSettingTrait;
  // The trait the logger will have: the one written back, or its own. A
  // capture of this run read the logger's own; for a file it is asked for.
  if (readFromFile && !(s.settingsMask & kSettingTrait)) {
    uint32_t trait = 0;
    s.trait = TraitCommand(channel, &trait, 0) > 0 ? trait : 0;
  }
  // The settings file lists the radio's and the modem's settings even for a
  // logger that has neither; a trait that is not known leaves them in.
  if (s.trait & kTraitValid) {
    if (!(s.trait & kTraitCellular)) s.settingsMask &= ~kCellularSettings;
    if (!(s.trait & kTraitRadio)) s.settingsMask &= ~kSettingRadioParameters;
  }
}

void Orva_protocol::SelectHg9SensorZero() {
  char reply[kSensorSelectReplySize];
  uint32_t elapsed = 0;
  int32_t status = Exchange("set -sensor 0\r", kSensorSelectTimeoutMs, reply, sizeof reply, &elapsed);
  if (status >= 0) status = AnswerContains(reply, "OK") ? 1 : kProtocolBadAnswer;
  if (status == 1) {
    Log(kLogMilestone, "DPSaveInfo set HGS9 sensor type to '0' (%d ms)", static_cast<int>(elapsed));
  } else {
    Log(kLogMilestone, "DPSaveInfo received error %d setting HGS9 sensor type to '0' (%d ms)", status,
        static_cast<int>(elapsed));
  }
}

int32_t Orva_protocol::DPSaveInfo(const char* path) {
  // A new capture replaces whatever an earlier one left: until it succeeds
  // nothing may be restored from memory, and no value of the earlier capture
  // may ride along with the new one.
  settingsValid = false;
  savedMask = 0;
  capturedPartly = false;

  int32_t result;
  uint32_t mask = 0;
  const uint32_t instrumentMask = ConnectedCaptureMask();
  if (isLogger(identityType)) {
    mask = loggerCaptureMask(identityType);
    result = DeviceSettings(channel, &loggerSettings, &mask, kDeviceSettingsRead);
    if (result == kDeviceEmptyName) {
      Log(kLogMilestone, "DPSaveInfo does not save data for an uninitialized device");
      return result;
    }
    // The record holds values from earlier reads too; only what this
    // capture read is restored.
    loggerSettings.settingsMask = mask;
  } else if (identityType == kTypeHUMOXE) {
    result = sensor.SDIGetSensorSettings();
  } else if (instrumentMask != 0) {
    instrumentSettings = InstrumentSettingsRecord{};
    userRecords = RecordSet{};
    equationRecords = RecordSet{};
    if (identityType == kTypeHG9) SelectHg9SensorZero();
    result = GetInstInfo(instrumentMask);
    mask = instrumentSettings.mask;
  } else {
    result = kProtocolNotForThisType;
  }

  if (result < 0 && result != kDevicePartial) {
    Log(kLogFailure, "DPSaveInfo received error %d trying to collect device settings", result);
    return result;
  }
  settingsValid = true;
  savedMask = mask;
  capturedPartly = result == kDevicePartial;
  const int32_t written = WriteInfoFile(*this, path);
  if (written < 0) {
    Log(kLogFailure, "DPSaveInfo received error %d trying to save device settings to a temp file", written);
    return written;
  }
  Log(kLogMilestone, "DPSaveInfo successfully retreived and saved device settings to a temp file");
  return 1;
}

void Orva_protocol::ForgetSettings() {
  loggerSettings = DeviceSettingsRecord{};
  instrumentSettings = InstrumentSettingsRecord{};
  userRecords = RecordSet{};
  equationRecords = RecordSet{};
  savedMask = 0;
  settingsValid = false;
  capturedPartly = false;
}

void Orva_protocol::KeepOnlySerialNumber() {
  settingsValid = true;
  instrumentSettings.mask = kInstSettingSerialNumber;
  savedMask = 0;
  loggerSettings.settingsMask = kSettingSerialNumber;
}

int32_t Orva_protocol::DPRestoreInfo(const char* path, const char* newSerialNumber) {
  const bool newSerial = newSerialNumber && newSerialNumber[0];
  newSerialNumberLeftOut = false;
  if (newSerial && !isSerialNumberText(newSerialNumber)) {
    Log(kLogFailure, "DPRestoreInfo refused the new serial number: it holds a blank or a control character");
    return kProtocolInvalidValue;
  }

  const bool readFromFile = !settingsValid;
  if (readFromFile) {
    const int32_t read = ReadInfoFile(*this, path);
    if (read < 0) {
      Log(kLogFailure, "DPRestoreInfo received error %d trying to read device settings from %s", read,
          path ? path : "");
      return read;
    }
    settingsValid = true;
    loggerSettings.settingsMask = savedMask;
  }

  int32_t status;
  if (isLogger(identityType)) {
    if (newSerial) {
      copySerialNumber(loggerSettings.serialNumber, newSerialNumber);
      loggerSettings.settingsMask |= kSettingSerialNumber;
    }
    // A logger with a device ID keeps the serial number it has.
    if (loggerSettings.settingsMask & kSettingDeviceId) {
      newSerialNumberLeftOut = newSerial;
      loggerSettings.settingsMask &= ~kSettingSerialNumber;
    }
    LeaveOutWhatTheLoggerLacks(readFromFile);
    uint32_t mask = loggerSettings.settingsMask;
    status = DeviceSettings(channel, &loggerSettings, &mask, kDeviceSettingsWrite);
    if ((status < 0 && status != kDevicePartial) || mask == 0) {
      Log(kLogFailure, "DPRestoreInfo received error %d trying to upload device settings", status);
      return status;
    }
  } else if (identityType == kTypeHUMOXE) {
    // The file holds no sensor type, and the type decides whether the
    // second calibration is written: the connected sensor gives it. The
    // address to restore stays the file's.
    if (readFromFile) {
      const char address = sensor.address;
      sensor.SDIGetSensorType();
      sensor.address = address;
    }
    status = sensor.SDISetSensorSettings();
  } else if (ConnectedCaptureMask() != 0) {
    if (newSerial) {
      copySerialNumber(instrumentSettings.sn, newSerialNumber);
      instrumentSettings.mask |= kInstSettingSerialNumber;
    }
    status = SetInstInfo(instrumentSettings.mask);
  } else {
    status = kProtocolNotForThisType;
  }

  if (status >= 0) Log(kLogMilestone, "DPRestoreInfo successfully restored device setting");
  return status;
}
