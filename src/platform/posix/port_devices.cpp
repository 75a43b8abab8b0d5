#include "port_devices.h"

// A POSIX system keeps no device manager's list of ports: the port list reads
// sysfs (system_ports.h).
std::unique_ptr<PortDeviceList> SystemPortDeviceList() { return nullptr; }
