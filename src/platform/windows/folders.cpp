#include "folders.h"

#include <cerrno>
#include <cstdlib>
#include <shlobj.h>
#include <windows.h>

#include "error_numbers.h"
#include "wide_text.h"

std::string ProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      return Utf8Text(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string ProgramFolder() {
  const std::string path = ProgramFile();
  if (path.empty()) return "./";
  return path.substr(0, path.find_last_of("\\/") + 1);
}

namespace {

constexpr const char* kUpdaterSubfolder = "\\Orvalis\\OrvaBSL";

// A folder of the user's: the variable `variable` when it names an absolute
// path, else the folder the shell knows by `known`; "" when neither is there.
std::string userFolder(const wchar_t* variable, REFKNOWNFOLDERID known) {
  if (const wchar_t* named = _wgetenv(variable); named && named[0] && named[1] == L':') return Utf8Text(named);
  PWSTR shellFolder = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(known, KF_FLAG_DEFAULT, nullptr, &shellFolder))) folder = Utf8Text(shellFolder);
  CoTaskMemFree(shellFolder);
  return folder;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Where the first folder that can be made starts: after "C:\" or after
// "\\server\share\".
size_t firstFolderStart(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.size() > 2 && isSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    size_t end = path.find_first_of("\\/", 2);  // after the server
    if (end != std::string::npos) end = path.find_first_of("\\/", end + 1);  // after the share
    return end == std::string::npos ? path.size() : end + 1;
  }
  return isSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::string HomeFolder() { return userFolder(L"USERPROFILE", FOLDERID_Profile); }

std::string UserFolder(UserFolderKind) {
  // Data and configuration share the one folder of the updater, in the
  // user's roaming application data.
  const std::string folder = userFolder(L"APPDATA", FOLDERID_RoamingAppData);
  return folder.empty() ? std::string() : folder + kUpdaterSubfolder;
}

int32_t MakePrivateFolders(const std::string& path, bool) {
  // The application-data folder is the user's own; folders made in it
  // inherit its access rules.
  if (path.empty()) return -ENOENT;
  for (size_t end = path.find_first_of("\\/", firstFolderStart(path));; end = path.find_first_of("\\/", end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && !isSeparator(prefix.back()) && !CreateDirectoryW(WideText(prefix).c_str(), nullptr)) {
      if (GetLastError() != ERROR_ALREADY_EXISTS) return LastNegatedErrorNumber();
      // A file where a folder of the path should be.
      const DWORD attributes = GetFileAttributesW(WideText(prefix).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return -ENOTDIR;
    }
    if (end == std::string::npos) break;
  }
  const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastNegatedErrorNumber();
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : -ENOTDIR;
}
