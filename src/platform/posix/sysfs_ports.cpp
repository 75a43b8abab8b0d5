#include <algorithm>
#include <cerrno>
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
// idProduct next to the manufacturer, product and serial strings, and is
// named after where the device is plugged in.
bool findUsbDevice(const fs::path& deviceLink, const fs::path& sysfsRoot, SystemPort* port) {
  std::error_code ec;
  fs::path folder = fs::canonical(deviceLink, ec);
  if (ec) return false;
  for (int depth = 0; depth < kUsbSearchDepth; ++depth) {
    if (folder == sysfsRoot || !folder.has_parent_path() || folder == folder.root_path()) return false;
    if (fs::exists(folder / "idProduct", ec)) {
      port->usb.manufacturer = readAttribute(folder / "manufacturer");
      port->usb.product = readAttribute(folder / "product");
      port->usb.serial = readAttribute(folder / "serial");
      port->usb.idProduct = readAttribute(folder / "idProduct");
      port->usb.idVendor = readAttribute(folder / "idVendor");
      port->usbPath = folder.filename().string();
      return true;
    }
    folder = folder.parent_path();
  }
  return false;
}

// Describes the port of the tty folder `ttyFolder`: false when the system
// lists no serial port there (no hardware device, or an empty slot).
bool describePort(const fs::path& root, const fs::path& ttyFolder, SystemPort* port) {
  std::error_code ec;
  const fs::path deviceLink = ttyFolder / "device";
  if (!fs::exists(deviceLink, ec) || isEmptyUartSlot(ttyFolder)) return false;
  *port = SystemPort();
  port->deviceName = deviceNameOf(ttyFolder.filename().string());
  port->hasUsb = findUsbDevice(deviceLink, root, port);
  return true;
}

// The sysfs root with its links resolved, in `root`.
int32_t canonicalRoot(const std::string& systemRoot, fs::path* root) {
  std::error_code ec;
  *root = fs::canonical(systemRoot, ec);
  return ec ? -ec.value() : 0;
}

}  // namespace

int32_t ListSystemSerialPorts(const std::string& systemRoot, std::vector<SystemPort>* ports) {
  ports->clear();
  fs::path root;
  if (const int32_t error = canonicalRoot(systemRoot, &root); error < 0) return error;
  std::error_code ec;
  fs::directory_iterator entries(root / "class" / "tty", ec);
  if (ec) return -ec.value();
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) break;
    SystemPort port;
    if (describePort(root, entries->path(), &port)) ports->push_back(std::move(port));
  }
  return 0;
}

int32_t DescribeSystemSerialPort(const std::string& systemRoot, const std::string& deviceName, SystemPort* port) {
  fs::path root;
  if (const int32_t error = canonicalRoot(systemRoot, &root); error < 0) return error;
  std::error_code ec;
  const fs::path ttyClass = root / "class" / "tty";
  if (!fs::is_directory(ttyClass, ec)) return ec ? -ec.value() : -ENOENT;
  // Kernel object names hold '!' where the device name has '/'.
  std::string objectName = deviceName;
  std::replace(objectName.begin(), objectName.end(), '/', '!');
  if (objectName.empty() || objectName == "." || objectName == "..") return 0;
  return describePort(root, ttyClass / objectName, port) ? 1 : 0;
}
