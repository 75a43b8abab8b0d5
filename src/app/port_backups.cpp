#include "port_backups.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data_folder.h"
#include "files.h"
#include "orva_protocol.h"

namespace {

constexpr size_t kMaxRecordLength = 255;

bool isNamePart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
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
  return FileInFolder(folder, name + "." + FileNamePart(serialNumber) + ".settings.txt");
}

std::string PortBackupFileName(const std::string& folder, const std::string& name, const std::string& port) {
  return FileInFolder(folder, name + ".port-" + FileNamePart(port) + ".settings.txt");
}

std::string PortRecordFileName(const std::string& folder, const std::string& name, const std::string& port) {
  return FileInFolder(folder, name + ".port-" + FileNamePart(port) + ".backup");
}

int32_t RecordPortBackup(const std::string& record, const std::string& backupFile) {
  const std::string plainName = backupFile.substr(backupFile.rfind('/') + 1);
  const int32_t replaced = ReplaceFileContent(record, plainName + "\n");
  return replaced < 0 ? replaced : 1;
}

std::string RecordedPortBackup(const std::string& record) {
  std::string name;
  if (ReadFileHead(record, kMaxRecordLength + 1, &name) != 0) return std::string();
  name = name.substr(0, name.find('\n'));
  if (name.empty() || name.size() > kMaxRecordLength || name[0] == '.') return std::string();
  for (char c : name) {
    if (!isNamePart(c) && c != '.') return std::string();
  }
  return FileInFolder(folderOf(record), name);
}

bool BackupRecordedForAnotherPort(const std::string& folder, const std::string& name, const std::string& ownRecord,
                                  const std::string& backupFile) {
  const std::string prefix = name + ".port-";
  const std::string suffix = ".backup";
  std::vector<std::string> files;
  FileNamesInFolder(folder, &files);
  for (const std::string& file : files) {
    if (file.size() < prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string record = FileInFolder(folder, file);
    if (record != ownRecord && RecordedPortBackup(record) == backupFile) return true;
  }
  return false;
}

void ForgetPortBackup(const std::string& record) { RemoveFile(record); }

std::string CapturedSerialNumber(const Orva_protocol& session) {
  const InstrumentSettingsRecord& instrument = session.instrumentSettings;
  if (instrument.mask & kInstSettingSerialNumber) return std::string(instrument.sn, strnlen(instrument.sn, sizeof instrument.sn));
  const DeviceSettingsRecord& logger = session.loggerSettings;
  if (logger.settingsMask & kSettingSerialNumber) {
    return std::string(logger.serialNumber, strnlen(logger.serialNumber, sizeof logger.serialNumber));
  }
  return std::string();
}
