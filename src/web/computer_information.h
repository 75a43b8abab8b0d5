// A line naming the computer's operating system, sent with a feedback.
#pragma once

#include <cstdint>
#include <string>

#include "windows_version.h"

// Windows' naming: the product for the platform and version, the service
// pack, then " (Version M.m build B)"; a 9x build is its low 16 bits.
std::string WindowsVersionText(WindowsPlatform platform, uint32_t major, uint32_t minor, uint32_t build,
                               const std::string& servicePack);

// On Windows the naming above; elsewhere the system's product name and
// version and the kernel's version.
std::string ComputerInformation();
