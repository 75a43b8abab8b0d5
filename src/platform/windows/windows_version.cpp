/*
 * Fills in the platform family, version numbers and service pack text; on failure it returns false
 * and leaves `*version` untouched.
 */
#include "windows_version.h"

#include <windows.h>

bool RunningWindowsVersion(WindowsVersion* version) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // From Windows 8.1 on, this reports no newer version than the program's manifest declares
  // support for.
  if (!GetVersionExA(&info)) return false;
  version->platform = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? WindowsPlatform::Win9x
                      : info.dwPlatformId == VER_PLATFORM_WIN32_NT    ? WindowsPlatform::NT
                                                                      : WindowsPlatform::Other;
  version->major = info.dwMajorVersion;
  version->minor = info.dwMinorVersion;
  version->build = info.dwBuildNumber;
  version->servicePack = info.szCSDVersion;
  return true;
}
