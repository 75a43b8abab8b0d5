// A fake machine for the port list: a sysfs tree under sys/ and device
// files under dev/ in a temporary folder, which a test changes as ports
// come and go.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "port_enum.h"
#include "port_naming.h"
#include "temp_dir.h"

// A fake machine: a sysfs tree under sys/ and device files under dev/.
// Device files are plain files (they can be opened and locked like a port)
// or links to real pseudo-terminals.
class FakeMachine {
 public:
  FakeMachine() {
    std::filesystem::create_directories(sys() / "class" / "tty");
    std::filesystem::create_directories(dev());
  }

  std::filesystem::path sys() const { return dir_.path() / "sys"; }
  std::filesystem::path dev() const { return dir_.path() / "dev"; }
  PortEnumOptions options() const { return {sys().string(), dev().string()}; }
  std::string devPath(const std::string& name) const { return (dev() / name).string(); }

  // A port on the main board (no USB device above it), with its device file.
  void addBoardPort(const std::string& name, const char* uartType = nullptr) {
    std::filesystem::path device = sys() / "devices" / "platform" / "serial8250" / name;
    std::filesystem::create_directories(device);
    link(name, device);
    if (uartType) write(sys() / "class" / "tty" / name / "type", uartType);
    addDeviceFile(name);
  }

  // A USB-serial adapter: the tty hangs below a port device, below the
  // interface, below the USB device that holds the strings, which is named
  // after its socket of the first bus ("1-1", "1-2", ...; see
  // usbDevicePath): `socket`, or the next free one when 0. An ACM device
  // has no port device: its tty hangs directly below the interface.
  void addUsbPort(const std::string& name, const UsbPortStrings& usb, bool acm = false, int socket = 0) {
    std::filesystem::path usbDevice = usbDevicePath(socket != 0 ? socket : ++usbCount_);
    std::filesystem::path interface = usbDevice / (usbDevice.filename().string() + ":1.0");
    std::filesystem::path device = acm ? interface : interface / name;
    std::filesystem::create_directories(device);
    write(usbDevice / "idProduct", usb.idProduct);
    if (!usb.idVendor.empty()) write(usbDevice / "idVendor", usb.idVendor);
    if (!usb.manufacturer.empty()) write(usbDevice / "manufacturer", usb.manufacturer);
    if (!usb.product.empty()) write(usbDevice / "product", usb.product);
    if (!usb.serial.empty()) write(usbDevice / "serial", usb.serial);
    link(name, device);
    addDeviceFile(name);
  }

  // A USB adapter plugged in whose device file leads to `terminal` (a
  // pseudo-terminal's slave, where a virtual instrument answers).
  // A port of the same name is plugged into the same socket each time (a
  // station's bay).
  void plugTerminal(const std::string& name, const std::string& terminal,
                    const UsbPortStrings& usb = {"Acme", "Serial", "", "6001"}) {
    const auto socket = sockets_.try_emplace(name, usbCount_ + 1);
    if (socket.second) ++usbCount_;
    addUsbPort(name, usb, false, socket.first->second);
    std::filesystem::remove(dev() / name);
    std::filesystem::create_symlink(terminal, dev() / name);
  }
  // The adapter pulled out: its tty and its device file are gone.
  void unplug(const std::string& name) {
    std::filesystem::remove_all(sys() / "class" / "tty" / name);
    std::filesystem::remove(dev() / name);
  }

  // The folder of the `number`th USB device added.
  std::filesystem::path usbDevicePath(int number) const {
    return sys() / "devices" / "pci0000:00" / "usb1" / ("1-" + std::to_string(number));
  }

  // A tty the kernel lists without a hardware device (a console, a terminal).
  void addVirtualTty(const std::string& name) { std::filesystem::create_directories(sys() / "class" / "tty" / name); }

  // A device file that the system does not list (found only by probing).
  void addDeviceFile(const std::string& name) {
    std::filesystem::create_directories((dev() / name).parent_path());
    write(dev() / name, "");
  }

 private:
  void link(const std::string& name, const std::filesystem::path& device) {
    std::filesystem::path tty = sys() / "class" / "tty" / name;
    std::filesystem::create_directories(tty);
    std::filesystem::create_directory_symlink(device, tty / "device");
  }
  static void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

  TempDir dir_;
  int usbCount_ = 0;
  std::map<std::string, int> sockets_;
};

