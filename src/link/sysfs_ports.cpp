#include "sysfs_ports.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Longest attribute value read; USB strings are far shorter.
constexpr size_t kAttributeMax = 256;
// How far above the tty's device the USB device folder may be (the tty, the
// USB-serial port, the interface, the USB device).
constexpr int kUsbSearchDepth = 4;

// The first line of a sysfs attribute, cleaned; "" when it cannot be read.
std::string readAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::string();
  std::string text(kAttributeMax, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  size_t lineEnd = text.find('\n');
  if (lineEnd != std::string::npos) text.resize(lineEnd);
  return CleanDeviceString(text);
}

// Kernel object names hold '!' where the device name has '/'.
std::string deviceNameOf(const std::string& objectName) {
  std::string name = objectName;
  std::replace(name.begin(), name.end(), '!', '/');
  return name;
}

// A serial-core slot with no UART behind it reports type 0 (unknown port).
bool isEmptyUartSlot(const fs::path& ttyFolder) {
  std::error_code ec;
  if (!fs::exists(ttyFolder / "type", ec)) return false;
  return readAttribute(ttyFolder / "type") == "0";
}

// Walks up from the tty's device to the USB device folder, which holds
// idProduct next to the manufacturer, product and serial strings.
bool findUsbStrings(const fs::path& deviceLink, const fs::path& sysfsRoot, UsbPortStrings* usb) {
  std::error_code ec;
  fs::path folder = fs::canonical(deviceLink, ec);
  if (ec) return false;
  for (int depth = 0; depth < kUsbSearchDepth; ++depth) {
    if (folder == sysfsRoot || !folder.has_parent_path() || folder == folder.root_path()) return false;
    if (fs::exists(folder / "idProduct", ec)) {
      usb->manufacturer = readAttribute(folder / "manufacturer");
      usb->product = readAttribute(folder / "product");
      usb->serial = readAttribute(folder / "serial");
      usb->idProduct = readAttribute(folder / "idProduct");
      return true;
    }
    folder = folder.parent_path();
  }
  return false;
}

// A port name without its number ("ttyUSB" of "ttyUSB12").
std::string_view stemOf(const std::string& name) {
  return std::string_view(name).substr(0, name.find_last_not_of("0123456789") + 1);
}

// Discovery order: by the name's letters, then by number.
bool discoveredBefore(const SysfsPort& a, const SysfsPort& b) {
  std::string_view aStem = stemOf(a.deviceName), bStem = stemOf(b.deviceName);
  if (aStem != bStem) return aStem < bStem;
  if (a.number != b.number) return a.number < b.number;
  return a.deviceName < b.deviceName;
}

}  // namespace

int32_t ListSysfsSerialPorts(const std::string& sysfsRoot, std::vector<SysfsPort>* ports) {
  ports->clear();
  std::error_code ec;
  const fs::path root = fs::canonical(sysfsRoot, ec);
  if (ec) return -ec.value();
  fs::directory_iterator entries(root / "class" / "tty", ec);
  if (ec) return -ec.value();
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) break;
    const fs::path ttyFolder = entries->path();
    SysfsPort port;
    port.deviceName = deviceNameOf(ttyFolder.filename().string());
    port.number = PortNumberFromName(port.deviceName);
    if (port.number < 0) continue;
    const fs::path deviceLink = ttyFolder / "device";
    if (!fs::exists(deviceLink, ec) || isEmptyUartSlot(ttyFolder)) continue;
    port.hasUsb = findUsbStrings(deviceLink, root, &port.usb);
    ports->push_back(std::move(port));
  }
  std::sort(ports->begin(), ports->end(), discoveredBefore);
  return 0;
}
