// The computer's own serial ports: a device by name or path, its line, the
// exclusive probe, and who may use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "serial_line.h"

// The device path of a port name: "/dev/<name>", or the name itself when it
// is an absolute path.
std::string SerialDevicePath(const std::string& portName);

// The line of a local port; nothing is opened yet.
std::unique_ptr<SerialLine> MakeLocalSerialLine(const std::string& portName);

// Opens the device exclusively and releases it at once, line settings
// untouched: 1, or a negated system error with its kind.
int32_t ProbeLocalSerialPort(const std::string& portName, LineOpenFailure* failure);

// The name of the group whose members may use the port's device; "" when it
// cannot be told.
std::string SerialDeviceGroup(const std::string& portName);
