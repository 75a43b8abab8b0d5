// The folder of a system's serial port devices (/dev, or a test's fake
// one): the path of a device by its name, the name DSOpen is given for it,
// and back from that name to the device's.
#pragma once

#include <string>

class PortFolder {
 public:
  explicit PortFolder(std::string devRoot);

  // The device's path, for the open test.
  std::string path(const std::string& deviceName) const { return root_ + "/" + deviceName; }
  // The name DSOpen is given: short under /dev, the whole path elsewhere.
  std::string portName(const std::string& deviceName) const;
  // The device name of a port name (the reverse of portName): a path below
  // the folder without the folder, a short name as it is; "" for a path
  // elsewhere. Nothing is opened.
  std::string deviceName(const std::string& portName) const;

 private:
  std::string root_;
};
