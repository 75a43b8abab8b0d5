/*
 * Builds the paths and names of the updater's files. The error and settings file names both go
 * through one joining function, so a folder may be given with or without a trailing slash.
 */
#include "data_folder.h"

#include "folders.h"
#include "instrument_types.h"

std::string DefaultDataFolder() {
  const std::string folder = UserFolder(UserFolderKind::Data);
  return folder.empty() ? ProgramFolder() : folder;
}

int32_t CreateDataFolder(const std::string& path) { return MakePrivateFolders(path); }

std::string UpdaterCaption() { return std::string(InstrumentTypeName(kBuildType)) + " Firmware Updater"; }

std::string FileInFolder(const std::string& folder, const std::string& name) {
  std::string file = folder;
  // The empty check comes first because back() must not be called on an empty string.
  if (file.empty() || file.back() != '/') file += '/';
  return file + name;
}

std::string ErrorFileIn(const std::string& folder) { return FileInFolder(folder, UpdaterCaption() + ".errors.txt"); }

std::string SettingsFileIn(const std::string& folder, const std::string& instrumentName) {
  return FileInFolder(folder, instrumentName + kSettingsFileSuffix);
}
