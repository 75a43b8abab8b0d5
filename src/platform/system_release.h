// The name and version of the running system when it is not Windows (which
// names itself through windows_version.h), for the computer line a feedback
// carries.
#pragma once

#include <string>

struct SystemRelease {
  std::string product;  // for example "Debian GNU/Linux 12 (bookworm)"
  std::string version;  // for example "12"; "unknown" when the system names none
  std::string kernel;   // the kernel's release
};

// The running system's release in `release`; false on Windows.
bool RunningSystemRelease(SystemRelease* release);
