#include "port_access.h"

#include "local_serial_port.h"

namespace {

constexpr const char* kUsualSerialGroup = "dialout";

}  // namespace

std::string PortAccessAdvice(const std::string& portName) {
  const std::string path = SerialDevicePath(portName);
  std::string group = SerialDeviceGroup(portName);
  // A device that cannot be looked at: the usual serial group.
  if (group.empty()) group = kUsualSerialGroup;
  return "You have no permission to use " + path + ". Add your user to the group \"" + group +
         "\" (sudo usermod -aG " + group + " $USER), then log out and in again.";
}
