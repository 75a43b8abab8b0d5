/*
 * Turns device names and the strings that describe a device into port numbers and display names;
 * it keeps no state. ListedPortDisplayName starts from USB strings, DevicePortDisplayName from a
 * friendly name and an instance identifier. Once a friendly name is given, both look for the
 * maker's cable, then for a radio-modem adapter, and cut to the length limit last.
 * DevicePortDisplayName cleans its texts itself, while ListedPortDisplayName uses the USB strings
 * as they come, so they go through CleanUsbStrings or CleanDeviceString beforehand.
 */
#include "port_naming.h"

#include <cctype>

namespace {

constexpr std::string_view kCableFriendlyMark = "Orvalis USB";
constexpr std::string_view kCableProductId = "8414";
constexpr std::string_view kCableSerialMark = "ORVALIS_UCX";
constexpr std::string_view kComPrefix = "COM";
constexpr std::string_view kComNamePart = "(COM";
constexpr std::string_view kCableName = "Orvalis UCX";
constexpr std::string_view kAdapterNames[] = {"MaxStream PKG-U", "Digi PKG-U"};
constexpr std::string_view kAdapterName = "Orvalis USB Rq2";
constexpr std::string_view kPlainPortName = "Communications Port";
constexpr std::string_view kBusyMark = " (busy)";
constexpr std::string_view kNoAccessMark = " (no access)";

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Appends a mark kept whole, shortening the name before it when both do not fit.
void appendMark(std::string* displayName, std::string_view mark) {
  *displayName = CutToBytes(std::move(*displayName), kPortDisplayNameMax - mark.size());
  *displayName += mark;
}

// The blank goes in only between two non-empty parts, so callers may pass an empty tag or friendly
// name without leaving a blank at the end.
std::string joined(std::string_view first, std::string_view second) {
  std::string text(first);
  if (!first.empty() && !second.empty()) text += ' ';
  text += second;
  return text;
}

// The maker's cable carries product id 8414 and a serial number holding
// "ORVALIS_UCX", optionally followed by a bracketed tag ("ORVALIS_UCX[B7]").
bool isMakersCable(const UsbPortStrings& usb, std::string_view friendlyName) {
  return contains(friendlyName, kCableFriendlyMark) && equalsIgnoringCase(usb.idProduct, kCableProductId) &&
         contains(usb.serial, kCableSerialMark);
}

// A radio-modem adapter is shown as "<port> Orvalis USB Rq2"; the maker's
// cable keeps its name whatever its tag holds.
std::string withAdapterName(std::string_view portName, std::string display) {
  if (contains(display, kCableName)) return display;
  // The adapter's name may stand anywhere in the text, and all that follows the port name is
  // replaced: "COM4 Digi PKG-U Port" becomes "COM4 Orvalis USB Rq2".
  for (std::string_view adapter : kAdapterNames) {
    if (contains(display, adapter)) return joined(portName, kAdapterName);
  }
  return display;
}

// A friendly name without its "(COMn)" part and the blank before it.
std::string withoutComPart(std::string friendly) {
  const size_t part = friendly.find(kComNamePart);
  if (part == std::string::npos) return friendly;
  // Everything from "(COM" to the end goes, not just the bracketed part. "USB Serial Port (COM7)"
  // has the mark at 16 and a blank at 15, so 15 bytes stay. The test for part > 0 keeps the read
  // before the mark inside the string.
  friendly.resize(part > 0 && friendly[part - 1] == ' ' ? part - 1 : part);
  return friendly;
}

}  // namespace

int32_t PortNumberFromName(std::string_view deviceName) {
  size_t start = deviceName.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(deviceName[start - 1]))) --start;
  // The first case is a name that ends in no digit, or an empty one; the second is a name of
  // digits only.
  if (start == deviceName.size() || start == 0) return -1;
  int64_t number = 0;
  for (size_t i = start; i < deviceName.size(); ++i) {
    number = number * 10 + (deviceName[i] - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the digits run:
    // 2147483647 is accepted, 2147483648 gives -1.
    if (number > INT32_MAX) return -1;
  }
  return static_cast<int32_t>(number);
}

std::string UsbFriendlyName(const UsbPortStrings& usb) { return joined(usb.manufacturer, usb.product); }

std::string ListedPortDisplayName(std::string_view deviceName, const UsbPortStrings* usb) {
  const std::string friendly = usb ? UsbFriendlyName(*usb) : std::string();
  std::string display;
  // A null `usb` also ends here, because its friendly name was made empty above; the branches
  // below may therefore dereference `usb`.
  if (friendly.empty()) {
    display = joined(deviceName, kPlainPortName);
  } else if (isMakersCable(*usb, friendly)) {
    display = joined(deviceName, kCableName);
    // For the serial number "ORVALIS_UCX[B7]" the bracket is at 11, and "ttyUSB0" is shown as
    // "ttyUSB0 Orvalis UCX [B7]".
    size_t bracket = usb->serial.find('[');
    if (bracket != std::string::npos) display = joined(display, std::string_view(usb->serial).substr(bracket));
  } else {
    display = joined(deviceName, friendly);
  }
  // The adapter is looked for before the cut, since a long friendly name could lose the adapter's
  // name to it.
  return CutToBytes(withAdapterName(deviceName, std::move(display)), kPortDisplayNameMax);
}

std::string PlainPortDisplayName(std::string_view portName) { return joined(portName, kPlainPortName); }

int32_t ComPortNumber(std::string_view portName) {
  if (portName.size() <= kComPrefix.size() || portName.substr(0, kComPrefix.size()) != kComPrefix) return -1;
  // -1 stands for "no digit seen yet" and becomes 0 at the first digit. "COM12" runs -1, 1, 12;
  // "COMA" leaves the loop at once and stays -1.
  int64_t number = -1;
  for (size_t i = kComPrefix.size(); i < portName.size() && std::isdigit(static_cast<unsigned char>(portName[i])); ++i) {
    number = (number < 0 ? 0 : number * 10) + (portName[i] - '0');
    if (number > INT32_MAX) return -1;
  }
  return static_cast<int32_t>(number);
}

DevicePortNames DevicePortDisplayName(std::string_view portName, const std::optional<std::string>& friendlyName,
                                      const std::optional<std::string>& instanceId) {
  DevicePortNames names;
  // A missing friendly name differs from an empty one: the first gives "COM5 Communications Port",
  // the second just "COM5".
  if (!friendlyName) {
    names.displayName = PlainPortDisplayName(portName);
    return names;
  }
  // Cleaning comes first so that a control character before "(COM" is already a blank when
  // withoutComPart looks for one to drop.
  const std::string friendly = withoutComPart(CleanDeviceString(*friendlyName));
  names.displayName = joined(portName, friendly);
  // The maker's cable in a device instance identifier: its product id as
  // "PID_8414\" and, after it, a serial number holding kCableSerialMark.
  const std::string productMark = "PID_" + std::string(kCableProductId) + "\\";
  // Without an instance identifier the position is npos, the cable test fails and the name joined
  // above stands.
  const size_t product = instanceId ? instanceId->find(productMark) : std::string::npos;
  if (contains(friendly, kCableFriendlyMark) && product != std::string::npos) {
    // Only the text after the product mark is searched, so a '[' or a serial mark earlier in the
    // identifier does not count. The view points into the caller's string and needs no copy.
    const std::string_view serial = std::string_view(*instanceId).substr(product + productMark.size());
    if (contains(serial, kCableSerialMark)) {
      const size_t bracket = serial.find('[');
      const std::string tag = bracket == std::string_view::npos ? "" : CleanDeviceString(serial.substr(bracket));
      const std::string cable = joined(kCableName, tag);
      names.displayName = joined(portName, cable);
      // Here the port comes last, as in the system's own friendly names: "Orvalis UCX [B7]
      // (COM5)". withoutComPart takes that ending off again when the name is read back.
      names.cableFriendlyName = CutToBytes(cable + " (" + std::string(portName) + ")", kPortDisplayNameMax);
    }
  }
  names.displayName = CutToBytes(withAdapterName(portName, std::move(names.displayName)), kPortDisplayNameMax);
  return names;
}

// A full 64-byte name is cut to 57 bytes to make room for the 7 bytes of this mark, and to 52 for
// the 12 bytes of the other.
void AppendBusyMark(std::string* displayName) { appendMark(displayName, kBusyMark); }

void AppendNoAccessMark(std::string* displayName) { appendMark(displayName, kNoAccessMark); }

std::string CutToBytes(std::string text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte to be dropped; if it continues a character, that character
  // straddles the cut and goes whole. Cutting "aé" (61 C3 A9) to 2 bytes steps from A9 back to C3
  // and leaves "a".
  size_t end = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string CleanDeviceString(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are left as they are, so UTF-8 characters survive.
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  size_t first = clean.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  size_t last = clean.find_last_not_of(' ');
  return clean.substr(first, last - first + 1);
}

UsbPortStrings CleanUsbStrings(const UsbPortStrings& usb) {
  // The values are matched to the fields of UsbPortStrings by position, so this order must follow
  // the order of its declaration.
  return {CleanDeviceString(usb.manufacturer), CleanDeviceString(usb.product), CleanDeviceString(usb.serial),
          CleanDeviceString(usb.idProduct), CleanDeviceString(usb.idVendor)};
}
