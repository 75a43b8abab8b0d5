// The version of Windows the program runs on, as Windows reports it.
#pragma once

#include <cstdint>
#include <string>

// The platform families Windows reports its version for.
enum class WindowsPlatform { Win9x, NT, Other };

struct WindowsVersion {
  WindowsPlatform platform = WindowsPlatform::Other;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  std::string servicePack;
};

// The running Windows' version in `version`; false on another system.
bool RunningWindowsVersion(WindowsVersion* version);
