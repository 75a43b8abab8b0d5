/*
 * Finds the program's own folder and the user's home and per-user folders, and creates folders
 * open to their owner alone. An unknown home travels as an empty string from HomeFolder through
 * UserFolder, and MakePrivateFolders answers an empty path with -ENOENT.
 */
#include "folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string ProgramFile() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

std::string ProgramFolder() {
  const std::string path = ProgramFile();
  if (path.empty()) return "./";
  // The slash stays, so a file name can be appended directly: "/opt/a/prog" gives "/opt/a/".
  return path.substr(0, path.rfind('/') + 1);
}

namespace {

constexpr const char* kUpdaterSubfolder = "/Orvalis/OrvaBSL";

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// The home folder of the account running the program, from the system's
// user list; "" when unknown.
std::string accountHomeFolder() {
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::string();
  return isAbsolute(found->pw_dir) ? std::string(found->pw_dir) : std::string();
}

}  // namespace

std::string HomeFolder() {
  const char* homeVariable = getenv("HOME");
  return isAbsolute(homeVariable) ? std::string(homeVariable) : accountHomeFolder();
}

std::string UserFolder(UserFolderKind kind) {
  const bool data = kind == UserFolderKind::Data;
  // A relative or empty value counts as unset, so the result never depends on the working
  // directory.
  if (const char* named = getenv(data ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME"); isAbsolute(named)) {
    return named + std::string(kUpdaterSubfolder);
  }
  const std::string home = HomeFolder();
  if (home.empty()) return std::string();
  return home + (data ? "/.local/share" : "/.config") + kUpdaterSubfolder;
}

int32_t MakePrivateFolders(const std::string& path, bool restrictLast) {
  if (path.empty()) return -ENOENT;
  // Each missing folder along the path, shortest first.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    // For "/a/b" the prefixes are "/a", then "/a/b", where end is npos and substr takes the whole
    // path.
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return -errno;
    if (end == std::string::npos) break;
  }
  // EEXIST above is also the answer for a plain file, so the last name is checked to be a folder.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -errno;
  if (!S_ISDIR(info.st_mode)) return -ENOTDIR;
  // mkdir leaves the mode of an existing folder alone; this narrows it.
  if (restrictLast && chmod(path.c_str(), 0700) != 0) return -errno;
  return 0;
}
