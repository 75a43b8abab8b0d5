/*
 * Builds backup file names from an instrument's name and a serial number or port, cleaning the
 * latter two first, and takes the serial number out of a session's captured records.
 */
#include "port_backups.h"

#include <cstring>

#include "data_folder.h"
#include "orva_protocol.h"

namespace {

bool isNamePart(char c) {
  // Plain ASCII ranges keep the outcome independent of the locale; "/dev/ttyS0" becomes
  // "_dev_ttyS0".
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string FileNamePart(const std::string& text) {
  std::string part = text;
  for (char& c : part) {
    if (!isNamePart(c)) c = '_';
  }
  return part;
}

std::string SerialBackupFileName(const std::string& folder, const std::string& name, const std::string& serialNumber) {
  return FileInFolder(folder, name + "." + FileNamePart(serialNumber) + kSettingsFileSuffix);
}

std::string PortBackupFileName(const std::string& folder, const std::string& name, const std::string& port) {
  return FileInFolder(folder, name + ".port-" + FileNamePart(port) + kSettingsFileSuffix);
}

std::string CaptureFileName(const std::string& folder, const std::string& name, const std::string& port) {
  return FileInFolder(folder, name + ".port-" + FileNamePart(port) + ".capture.tmp");
}

std::string CapturedSerialNumber(const Orva_protocol& session) {
  const InstrumentSettingsRecord& instrument = session.instrumentSettings;
  // The mask tells whether the field was read, and strnlen stops at the field's end should the
  // text fill it without a terminator. The instrument's own number goes before the logger's.
  if (instrument.mask & kInstSettingSerialNumber) return std::string(instrument.sn, strnlen(instrument.sn, sizeof instrument.sn));
  const DeviceSettingsRecord& logger = session.loggerSettings;
  if (logger.settingsMask & kSettingSerialNumber) {
    return std::string(logger.serialNumber, strnlen(logger.serialNumber, sizeof logger.serialNumber));
  }
  return std::string();
}
