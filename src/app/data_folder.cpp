#include "data_folder.h"

#include <cerrno>
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "instrument_types.h"

namespace {

constexpr const char* kDataSubfolder = "/Orvalis/OrvaBSL";

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// Home folder of the account running the program; "" when unknown.
std::string accountHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::string();
  return isAbsolute(found->pw_dir) ? std::string(found->pw_dir) : std::string();
}

}  // namespace

std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "./";
  std::string text(path, static_cast<size_t>(length));
  return text.substr(0, text.rfind('/') + 1);
}

std::string DataFolderFromEnvironment(const char* xdgDataHome, const char* home) {
  if (isAbsolute(xdgDataHome)) return std::string(xdgDataHome) + kDataSubfolder;
  if (isAbsolute(home)) return std::string(home) + "/.local/share" + kDataSubfolder;
  return std::string();
}

std::string DefaultDataFolder() {
  std::string folder = DataFolderFromEnvironment(getenv("XDG_DATA_HOME"), getenv("HOME"));
  if (!folder.empty()) return folder;
  std::string home = accountHome();
  if (!home.empty()) return DataFolderFromEnvironment(nullptr, home.c_str());
  return ProgramFolder();
}

int32_t CreateDataFolder(const std::string& path) {
  if (path.empty()) return -ENOENT;
  // Create each missing folder along the path, shortest first.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string prefix = path.substr(0, end);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return -errno;
    if (end == std::string::npos) break;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -errno;
  return S_ISDIR(info.st_mode) ? 0 : -ENOTDIR;
}

std::string UpdaterCaption() { return std::string(InstrumentTypeName(kBuildType)) + " Firmware Updater"; }

std::string FileInFolder(const std::string& folder, const std::string& name) {
  std::string file = folder;
  if (file.empty() || file.back() != '/') file += '/';
  return file + name;
}

std::string ErrorFileIn(const std::string& folder) { return FileInFolder(folder, UpdaterCaption() + ".errors.txt"); }
