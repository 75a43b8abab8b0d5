// What a user is told about a serial port they have no permission to open.
// The port list marks such a port " (no access)"; a failed connection to it
// tells the user how to get access.
#pragma once

#include <cstdint>
#include <string>

// How to get access to the port named `portName` (as DSOpen takes it): join
// the group that owns its device (dialout on most systems) and log in again.
// The group is the device's own when it can be read.
std::string PortAccessAdvice(const std::string& portName);
