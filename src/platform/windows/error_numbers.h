// The facilities report failures as negated error numbers of the C library
// (ENOENT, EACCES, EEXIST, ...) on every system, so the layers above tell a
// missing file from a refused one the same way everywhere. On Windows the
// system's own error codes are translated into them.
#pragma once

#include <cstdint>

// The negated error number for a Windows error code (GetLastError()).
int32_t NegatedErrorNumber(unsigned long windowsError);

// The negated error number for the calling thread's last Windows error.
int32_t LastNegatedErrorNumber();
