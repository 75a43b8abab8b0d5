// How a serial port is numbered and named in the port list: the number taken
// from the device name, the friendly name built from the USB strings, and the
// names given to the maker's USB cable and to the radio-modem adapters.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Display name of a probed legacy port: "ttyS<n> Communications Port".
std::string LegacyPortDisplayName(int number);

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
