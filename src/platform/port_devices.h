// The serial port devices a system's device manager keeps (the "Ports"
// device class of Windows), as its device registry describes each, and the
// calls the port list makes around them. What is listed, in which order and
// under which name is the link's work (src/link/device_port_enum.h); tests
// give it a fake list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serial_line.h"
#include "windows_version.h"

// One present device of the class, as the system describes it. A value the
// system cannot give is empty.
struct PortDevice {
  std::optional<std::string> portName;      // "PortName" of its hardware registry key ("COM3")
  std::optional<std::string> friendlyName;  // as the device manager shows it ("USB Serial Port (COM3)")
  std::optional<std::string> instanceId;    // its device instance identifier ("USB\VID_...&PID_...\...")
};

class PortDeviceList {
 public:
  virtual ~PortDeviceList() = default;

  // The running system's version; false when it cannot be read.
  virtual bool SystemVersion(WindowsVersion* version) = 0;
  // The present devices of the class, in the order the system lists them:
  // 0, or a negated error number when the list cannot be had. The list stays
  // open until the next call or the object's end, for WriteFriendlyName.
  virtual int32_t ListDevices(std::vector<PortDevice>* devices) = 0;
  // Gives device `index` of the last list a new friendly name in the device
  // registry: 1, or a negated error number (most systems need
  // administrative rights for it).
  virtual int32_t WriteFriendlyName(size_t index, const std::string& name) = 0;
  // Opens the port by its device path (\\.\COM3) for reading and writing
  // without sharing and closes it at once: 1, or a negated system error with
  // its kind (another program's hold, an absent port, ...).
  virtual int32_t OpenTest(const std::string& portName, LineOpenFailure* failure) = 0;
};

// The system's device list; null where the system keeps none (POSIX
// systems: their ports are read from sysfs, system_ports.h).
std::unique_ptr<PortDeviceList> SystemPortDeviceList();
