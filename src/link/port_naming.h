// How a serial port is numbered and named in the port list: the number taken
// from the device name (or from the "PortName" of a device the system's
// device manager lists), the friendly name built from the USB strings or
// given by the device manager, and the names given to the maker's USB cable
// and to the radio-modem adapters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system_ports.h"

// Longest display name, in bytes.
constexpr size_t kPortDisplayNameMax = 64;

// The number of a port: the decimal digits that end its device name
// ("ttyUSB3" gives 3, "ttyS12" gives 12). -1 when the name does not end in a
// digit, has nothing but digits, or the number does not fit 32 bits.
int32_t PortNumberFromName(std::string_view deviceName);

// The friendly name of a USB port: manufacturer and product joined by a
// blank; "" when the device has neither.
std::string UsbFriendlyName(const UsbPortStrings& usb);

// Display name of a port the system lists, at most kPortDisplayNameMax bytes:
// - without a friendly name: "<name> Communications Port";
// - the maker's cable (friendly name containing "Orvalis USB", product id
//   8414, serial number containing "ORVALIS_UCX"): "<name> Orvalis UCX"
//   followed by the tag, the serial number from its first '[' on, if any;
// - a radio-modem adapter ("MaxStream PKG-U" or "Digi PKG-U"):
//   "<name> Orvalis USB Rq2";
// - otherwise "<name> <friendly name>".
// `usb` is null for a port without a USB device behind it.
std::string ListedPortDisplayName(std::string_view deviceName, const UsbPortStrings* usb);

// Display name of a port known by its name only (a probed one):
// "<name> Communications Port".
std::string PlainPortDisplayName(std::string_view portName);

// The number of a port the system's device manager lists, from its
// "PortName": the decimal value of the digits after "COM" ("COM12" gives 12,
// "COM3a" 3). -1 unless the name is longer than 3 characters, starts with
// "COM" in that case and has a digit after it, or when the number does not
// fit 32 bits.
int32_t ComPortNumber(std::string_view portName);

// The names of a port the system's device manager lists.
struct DevicePortNames {
  // At most kPortDisplayNameMax bytes.
  std::string displayName;
  // For the maker's cable, the friendly name given back to the device
  // registry so that other programs show the same name (at most
  // kPortDisplayNameMax bytes); "" for every other device.
  std::string cableFriendlyName;
};

// Names a port from its device's friendly name and instance identifier
// (empty when the system could not give them):
// - without a friendly name: "<port> Communications Port";
// - otherwise the friendly name is cut before the blank that precedes its
//   "(COM" part (one that starts with "(COM" becomes empty) and the display
//   name is "<port> <friendly name>";
// - the maker's cable (friendly name containing "Orvalis USB", instance
//   identifier containing "PID_8414\" followed by "ORVALIS_UCX"):
//   "<port> Orvalis UCX <tag>", the tag being the identifier from the first
//   '[' after "PID_8414\" on, and the friendly name "Orvalis UCX <tag>
//   (<port>)"; without a tag "<port> Orvalis UCX" and "Orvalis UCX (<port>)";
// - a radio-modem adapter ("MaxStream PKG-U" or "Digi PKG-U"):
//   "<port> Orvalis USB Rq2".
// Control characters of the system's texts become blanks.
DevicePortNames DevicePortDisplayName(std::string_view portName, const std::optional<std::string>& friendlyName,
                                      const std::optional<std::string>& instanceId);

// Marks a display name busy with " (busy)". The mark is always kept whole:
// the name before it is shortened when both do not fit kPortDisplayNameMax.
void AppendBusyMark(std::string* displayName);

// Marks a display name " (no access)", for a port the user has no permission
// to open; kept whole in the same way.
void AppendNoAccessMark(std::string* displayName);

// Cuts a text to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutToBytes(std::string text, size_t maxBytes);

// A string read from the outside made fit for display: line ends and other
// control characters become blanks, surrounding blanks are removed.
std::string CleanDeviceString(std::string_view text);

// Every string of a USB device cleaned with CleanDeviceString.
UsbPortStrings CleanUsbStrings(const UsbPortStrings& usb);
