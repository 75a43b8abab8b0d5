// Writing to an open file descriptor, shared by the POSIX file facilities.
#pragma once

#include <cstdint>
#include <string_view>

// Writes all of `bytes`, resuming after interruptions and partial writes:
// 0, or a negated errno (-EIO when the system writes nothing).
int32_t WriteAllTo(int fd, std::string_view bytes);
