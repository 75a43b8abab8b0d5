#include <cerrno>

#include "system_ports.h"

// Windows has no sysfs tree: its ports come from the device manager's list
// (port_devices.h), which the port list asks first.
int32_t ListSystemSerialPorts(const std::string&, std::vector<SystemPort>* ports) {
  ports->clear();
  return -ENOSYS;
}

int32_t DescribeSystemSerialPort(const std::string&, const std::string&, SystemPort*) { return -ENOSYS; }
