#include <cerrno>

#include "system_ports.h"

// The system's list of ports is not read on Windows yet: the port list then
// probes the numbered ports itself.
int32_t ListSystemSerialPorts(const std::string&, std::vector<SystemPort>* ports) {
  ports->clear();
  return -ENOSYS;
}
