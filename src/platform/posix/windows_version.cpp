#include "windows_version.h"

// A POSIX system is no Windows.
bool RunningWindowsVersion(WindowsVersion*) { return false; }
