/*
 * Converts between device names and port names, cutting trailing slashes from the root first so
 * that "/dev/" counts as "/dev".
 */
#include "port_folder.h"

#include <utility>

PortFolder::PortFolder(std::string devRoot) : root_(std::move(devRoot)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string PortFolder::portName(const std::string& deviceName) const {
  return root_ == "/dev" ? deviceName : path(deviceName);
}

std::string PortFolder::deviceName(const std::string& portName) const {
  // The slash keeps "/dev2/ttyS0" from passing as below "/dev".
  const std::string prefix = root_ + "/";
  if (portName.compare(0, prefix.size(), prefix) == 0) return portName.substr(prefix.size());
  return portName.empty() || portName.front() == '/' ? std::string() : portName;
}
