// The serial ports the system presents, as it describes them: each device's
// name and the strings of the USB device behind it. Numbering, cleaning and
// naming them for the user is the link's work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Strings of the USB device behind a port; empty when the device has none.
struct UsbPortStrings {
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::string idProduct;  // four hexadecimal digits, as the device reports them
  std::string idVendor = {};  // four hexadecimal digits, as the device reports them
};

struct SystemPort {
  std::string deviceName;  // as the port is opened below the device folder, e.g. "ttyUSB0"
  bool hasUsb = false;     // a USB device was found behind the port
  UsbPortStrings usb;      // first lines of its strings, as the system gave them
  std::string usbPath;     // the USB device's name in the system: where it is plugged in ("1-1.2")
};

// Lists the serial ports of the system whose description lies below
// `systemRoot` (on POSIX systems the sysfs tree, "/sys"; tests give a fake
// one), in no particular order. A port counts when a hardware device stands
// behind it and it is not an empty slot. Returns 0, or a negated system
// error when the system's list cannot be read (the caller then cannot use it).
int32_t ListSystemSerialPorts(const std::string& systemRoot, std::vector<SystemPort>* ports);

// Describes the one port `deviceName` (as SystemPort names it) from the
// system's description below `systemRoot`, looking at no other port and
// opening nothing: 1 with *port filled when the system lists it as
// ListSystemSerialPorts would, 0 when it does not, or a negated system error
// when the system's list cannot be read.
int32_t DescribeSystemSerialPort(const std::string& systemRoot, const std::string& deviceName, SystemPort* port);
