#include "port_identity.h"

#include <memory>

#include "device_port_enum.h"
#include "line_forms.h"
#include "port_devices.h"
#include "port_folder.h"
#include "port_naming.h"
#include "system_ports.h"

namespace {

// How the system describes one port: by the device manager's list where
// the system keeps one, else by sysfs.
struct PortDescription {
  enum class Source { None, DeviceList, Sysfs } source = Source::None;
  PortDevice device;     // Source::DeviceList
  SystemPort port;       // Source::Sysfs, its USB strings cleaned
};

// Describes the local port `portName` as the options' system does; a port in
// memory or on the network has no description.
PortDescription describe(const std::string& portName, const PortEnumOptions& options) {
  PortDescription description;
  if (!IsLocalPortName(portName)) return description;
  std::unique_ptr<PortDeviceList> own;
  PortDeviceList* devices = options.deviceList;
  if (!devices) {
    own = SystemPortDeviceList();
    devices = own.get();
  }
  if (devices) {
    if (FindDevicePort(*devices, portName, &description.device) == 1)
      description.source = PortDescription::Source::DeviceList;
    return description;
  }
  const std::string deviceName = PortFolder(options.devRoot).deviceName(portName);
  if (!deviceName.empty() && DescribeSystemSerialPort(options.sysfsRoot, deviceName, &description.port) == 1) {
    description.port.usb = CleanUsbStrings(description.port.usb);
    description.source = PortDescription::Source::Sysfs;
  }
  return description;
}

}  // namespace

std::string PortAdapterIdentity(const std::string& portName, const PortEnumOptions& options) {
  const PortDescription description = describe(portName, options);
  switch (description.source) {
    case PortDescription::Source::DeviceList: {
      const std::optional<std::string>& instance = description.device.instanceId;
      return instance && !instance->empty() ? "instance:" + *instance : std::string();
    }
    case PortDescription::Source::Sysfs: {
      const SystemPort& port = description.port;
      if (!port.hasUsb) return std::string();
      if (!port.usb.serial.empty())
        return "usb-serial:" + port.usb.idVendor + ":" + port.usb.idProduct + ":" + port.usb.serial;
      return port.usbPath.empty() ? std::string() : "usb-path:" + port.usbPath;
    }
    case PortDescription::Source::None: break;
  }
  return std::string();
}

std::string PortDisplayNameOf(const std::string& portName, const PortEnumOptions& options) {
  const PortDescription description = describe(portName, options);
  switch (description.source) {
    case PortDescription::Source::DeviceList:
      return DevicePortDisplayName(*description.device.portName, description.device.friendlyName,
                                   description.device.instanceId)
          .displayName;
    case PortDescription::Source::Sysfs: {
      const SystemPort& port = description.port;
      // The port list leaves out a port whose name ends in no number.
      if (PortNumberFromName(port.deviceName) < 0) break;
      return ListedPortDisplayName(port.deviceName, port.hasUsb ? &port.usb : nullptr);
    }
    case PortDescription::Source::None: break;
  }
  return portName;
}
