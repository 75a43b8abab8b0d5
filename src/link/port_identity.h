// What a run learns of its own port without opening it or any other: the
// identity of the adapter behind it, which stays when the system gives the
// adapter another name (Linux numbers ttyUSBn anew after a replug or a
// restart), and the name the port list shows for it.
#pragma once

#include <string>

#include "port_enum.h"

// The identity of the adapter behind `portName` as the system describes it, without opening any port: "usb-serial:<idVendor>:<idProduct>:<serial>" when the USB device has a serial number, "usb-path:<the USB device's path, as sysfs names it, e.g. 1-1.2>" when it has none, on Windows "instance:<device instance ID>"; "" when the system gives none (a built-in port, a pseudo-terminal, a network port, a memory: port).
std::string PortAdapterIdentity(const std::string& portName, const PortEnumOptions& options = PortEnumOptions());

// What the port list shows for `portName` (its device name and friendly name, as CommPortEnum names it, without the busy mark), read from that one port's own description: no port is opened, no other port is looked at beyond the system's list. The port name itself when the system lists no such port.
std::string PortDisplayNameOf(const std::string& portName, const PortEnumOptions& options = PortEnumOptions());
