// Writing to an open file handle, shared by the Windows file facilities.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

// Writes all of `bytes` at the handle's position (a handle opened for
// appending only writes at the end), resuming after partial writes: 0, or a
// negated error number (-EIO when the system writes nothing).
int32_t WriteAllTo(HANDLE file, std::string_view bytes);
