#include "port_access.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>

#include "termios_line.h"

namespace {

constexpr const char* kUsualSerialGroup = "dialout";

// The group that owns the device, or the usual serial group when it cannot be told.
std::string deviceGroup(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return kUsualSerialGroup;
  struct group entry {};
  struct group* found = nullptr;
  char buffer[1024];
  if (getgrgid_r(status.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->gr_name) {
    return kUsualSerialGroup;
  }
  return found->gr_name;
}

}  // namespace

std::string PortAccessAdvice(const std::string& portName) {
  const std::string path = SerialDevicePath(portName);
  const std::string group = deviceGroup(path);
  return "You have no permission to use " + path + ". Add your user to the group \"" + group +
         "\" (sudo usermod -aG " + group + " $USER), then log out and in again.";
}
