// The serial ports the kernel presents, read from the sysfs tree: every tty
// with a hardware device behind it, and the USB strings of that device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port_naming.h"

struct SysfsPort {
  std::string deviceName;  // name under the device folder, e.g. ttyUSB0
  int32_t number = -1;     // PortNumberFromName(deviceName)
  bool hasUsb = false;     // a USB device was found above the tty
  UsbPortStrings usb;
};

// Lists the serial ports under <sysfsRoot>/class/tty in discovery order: by
// the name's letters, then by number ("ttyACM0", "ttyS2", "ttyS10",
// "ttyUSB0"). A tty counts as a serial port when it has a "device" link, its
// name ends in a number, and it is not a serial-core slot without a UART
// (a "type" of 0). Returns 0, or the negated errno when the tty class
// folder cannot be read (the caller then cannot use the system's list).
int32_t ListSysfsSerialPorts(const std::string& sysfsRoot, std::vector<SysfsPort>* ports);
