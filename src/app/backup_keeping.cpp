/*
 * Moves a settings file aside under a name built from its modification time, and compares two
 * settings files by what their sealed values hold. Keeping a file builds one base name, then tries
 * numbered forms of it until a move succeeds or fails outright. Comparing reads both files whole
 * and opens their sealed values line by line with the caller's credential box, since the sealed
 * text itself cannot be compared.
 */
#include "backup_keeping.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "credential_box.h"
#include "files.h"
#include "local_time.h"
#include "settings_file_shared.h"

namespace {

constexpr const char* kTextSuffix = ".txt";
constexpr int kMaxNameTries = 100;

std::string withSuffix(const std::string& name, int number) {
  if (number < 2) return name;
  // The name must end in ".txt", as KeptBackupName ensures: for "a.txt" and 2, dot is 1 and the
  // result "a-2.txt".
  const size_t dot = name.size() - std::char_traits<char>::length(kTextSuffix);
  return name.substr(0, dot) + "-" + std::to_string(number) + kTextSuffix;
}

// The file's lines with every sealed value replaced by what it holds; false
// when the file cannot be read or a sealed value does not open.
bool openedLines(const std::string& path, CredentialBox& box, std::string* text) {
  std::string content;
  // Asking for one byte more than the limit makes an oversized file show up as too long instead of
  // passing as a complete one.
  if (ReadFileHead(path, kLargestSettingsFile + 1, &content) != 0 || content.size() > kLargestSettingsFile) return false;
  std::istringstream file(content);
  std::ostringstream out;
  std::string line;
  while (std::getline(file, line)) {
    const size_t open = line.find("=\"");
    if (open != std::string::npos && IsSealedValue(std::string_view(line).substr(open + 2))) {
      // Without a closing quote, rfind lands on the opening one at open + 1, which the next check
      // refuses.
      const size_t close = line.rfind('"');
      if (close == std::string::npos || close < open + 2) return false;
      std::string plain;
      if (box.Open(line.substr(open + 2, close - open - 2), &plain) != 1) return false;
      line = line.substr(0, open + 2) + plain + line.substr(close);
    }
    out << line << '\n';
  }
  *text = out.str();
  return true;
}

}  // namespace

std::string KeptBackupName(const std::string& path, time_t when) {
  struct tm local {};
  LocalTimeOf(when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%S", &local);
  std::string stem = path;
  const std::string suffix = kTextSuffix;
  if (stem.size() >= suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0) {
    stem.resize(stem.size() - suffix.size());
  }
  return stem + "." + stamp + suffix;
}

int32_t KeepBackupFile(const std::string& path, std::string* kept) {
  std::time_t modified = 0;
  if (const int32_t found = FileModifiedTime(path, &modified); found < 0) return found == -ENOENT ? 0 : found;
  const std::string base = KeptBackupName(path, modified);
  for (int number = 1; number <= kMaxNameTries; ++number) {
    const std::string candidate = withSuffix(base, number);
    const int32_t moved = MoveFileUnlessTaken(path, candidate);
    // A move whose folder could not be synced is done all the same: the
    // file is found under its new name.
    uint64_t size = 0;
    if (moved < 0 && FileSize(candidate, &size) == 0 && FileSize(path, &size) != 0) *kept = candidate;
    if (moved < 0) return moved;
    if (moved == 1) {
      *kept = candidate;
      return 1;
    }
  }
  // Reached when the plain name and "-2" to "-100" were all taken; the file then stays where it
  // is.
  return -EEXIST;
}

bool SameSettingsFiles(const std::string& first, const std::string& second, CredentialBox& box) {
  std::string a, b;
  // False also covers a file that could not be read or opened, so it does not prove that the
  // contents differ.
  return openedLines(first, box, &a) && openedLines(second, box, &b) && a == b;
}
