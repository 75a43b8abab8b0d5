#include "data_folder.h"

#include <cerrno>
#include <cstdlib>

#include "folders.h"
#include "instrument_types.h"

namespace {

constexpr const char* kDataSubfolder = "/Orvalis/OrvaBSL";

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

std::string DataFolderFromEnvironment(const char* xdgDataHome, const char* home) {
  if (isAbsolute(xdgDataHome)) return std::string(xdgDataHome) + kDataSubfolder;
  if (isAbsolute(home)) return std::string(home) + "/.local/share" + kDataSubfolder;
  return std::string();
}

std::string DefaultDataFolder() {
  std::string folder = DataFolderFromEnvironment(getenv("XDG_DATA_HOME"), getenv("HOME"));
  if (!folder.empty()) return folder;
  std::string home = AccountHomeFolder();
  if (!home.empty()) return DataFolderFromEnvironment(nullptr, home.c_str());
  return ProgramFolder();
}

int32_t CreateDataFolder(const std::string& path) { return MakePrivateFolders(path); }

std::string UpdaterCaption() { return std::string(InstrumentTypeName(kBuildType)) + " Firmware Updater"; }

std::string FileInFolder(const std::string& folder, const std::string& name) {
  std::string file = folder;
  if (file.empty() || file.back() != '/') file += '/';
  return file + name;
}

std::string ErrorFileIn(const std::string& folder) { return FileInFolder(folder, UpdaterCaption() + ".errors.txt"); }
