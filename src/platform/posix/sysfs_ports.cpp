#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "system_ports.h"

namespace fs = std::filesystem;

namespace {

// Longest attribute value read; USB strings are far shorter.
constexpr size_t kAttributeMax = 256;
// How far above the tty's device the USB device folder may be (the tty, the
// USB-serial port, the interface, the USB device).
constexpr int kUsbSearchDepth = 4;

// The first line of a sysfs attribute; "" when it cannot be read.
std::string readAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::string();
  std::string text(kAttributeMax, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  const size_t lineEnd = text.find('\n');
  if (lineEnd != std::string::npos) text.resize(lineEnd);
  return text;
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

}  // namespace

int32_t ListSystemSerialPorts(const std::string& systemRoot, std::vector<SystemPort>* ports) {
  ports->clear();
  std::error_code ec;
  const fs::path root = fs::canonical(systemRoot, ec);
  if (ec) return -ec.value();
  fs::directory_iterator entries(root / "class" / "tty", ec);
  if (ec) return -ec.value();
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) break;
    const fs::path ttyFolder = entries->path();
    const fs::path deviceLink = ttyFolder / "device";
    if (!fs::exists(deviceLink, ec) || isEmptyUartSlot(ttyFolder)) continue;
    SystemPort port;
    port.deviceName = deviceNameOf(ttyFolder.filename().string());
    port.hasUsb = findUsbStrings(deviceLink, root, &port.usb);
    ports->push_back(std::move(port));
  }
  return 0;
}
