/*
 * Describes the running Linux system: product and version come from the os-release file, the
 * kernel release from uname. Each value has a fallback, so a missing file or entry still gives a
 * filled result and true.
 */
#include "system_release.h"

#include <sys/utsname.h>

#include <fstream>

namespace {

// A value of the os-release file without its quotes.
std::string Unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  std::string plain;
  for (size_t i = 0; i < value.size(); ++i) {
    // The backslash is dropped and the character after it kept, even another backslash; one at the
    // very end stays.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    plain += value[i];
  }
  return plain;
}

}  // namespace

bool RunningSystemRelease(SystemRelease* release) {
  std::ifstream file("/etc/os-release");
  if (!file) file.open("/usr/lib/os-release");
  std::string name = "Linux";
  std::string pretty;
  release->version = "unknown";
  for (std::string line; std::getline(file, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = Unquoted(line.substr(equals + 1));
    if (key == "PRETTY_NAME") pretty = value;
    else if (key == "NAME") name = value;
    else if (key == "VERSION_ID") release->version = value;
  }
  // Chosen after the loop because the two keys may come in either order.
  release->product = pretty.empty() ? name : pretty;
  utsname system{};
  release->kernel = uname(&system) == 0 ? system.release : "unknown";
  return true;
}
