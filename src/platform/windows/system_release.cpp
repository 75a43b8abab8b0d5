#include "system_release.h"

// Windows names itself through RunningWindowsVersion.
bool RunningSystemRelease(SystemRelease*) { return false; }
