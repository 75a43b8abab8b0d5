/*
 * Builds the one-line system description from two sources. ComputerInformation asks for the
 * Windows version first and passes it to WindowsVersionText; when that query fails it formats the
 * system release instead, and when both fail the line is "Unknown system".
 */
#include "computer_information.h"

#include "system_release.h"

namespace {

// Names end with a space so the service pack can follow directly. A 4.x minor other than 0, 10 or
// 90 gives no name, which leaves the version numbers to identify the system.
std::string Win9xName(uint32_t major, uint32_t minor) {
  if (major != 4) return "Unknown Win32 ";
  if (minor == 0) return "Windows 95 ";
  if (minor == 10) return "Windows 98 ";
  if (minor == 90) return "Windows ME ";
  return "";
}

std::string NtName(uint32_t major, uint32_t minor) {
  if (major <= 4) return "Windows NT " + std::to_string(major) + "." + std::to_string(minor) + " ";
  if (major == 5) {
    if (minor == 0) return "Windows 2000 ";
    if (minor == 1) return "Windows XP ";
    if (minor == 2) return "Windows Server 2003 ";
    return "";
  }
  if (major == 6) return "Windows Vista ";
  return "Unknown WinNT ";
}

}  // namespace

std::string WindowsVersionText(WindowsPlatform platform, uint32_t major, uint32_t minor, uint32_t build,
                               const std::string& servicePack) {
  std::string text;
  switch (platform) {
    case WindowsPlatform::Win9x:
      text = Win9xName(major, minor);
      // Windows 9x keeps the major and minor version in the high 16 bits of the build: 0x040A08AE
      // becomes 0x08AE and prints as 2222.
      build &= 0xFFFF;
      break;
    case WindowsPlatform::NT:
      text = NtName(major, minor);
      break;
    case WindowsPlatform::Other:
      text = "Unknown Windows Platform ";
      break;
  }
  return text + servicePack + " (Version " + std::to_string(major) + "." + std::to_string(minor) + " build " +
         std::to_string(build) + ")";
}

std::string ComputerInformation() {
  WindowsVersion windows;
  if (RunningWindowsVersion(&windows)) {
    return WindowsVersionText(windows.platform, windows.major, windows.minor, windows.build, windows.servicePack);
  }
  SystemRelease release;
  if (!RunningSystemRelease(&release)) return "Unknown system";
  return release.product + " (Version " + release.version + " kernel " + release.kernel + ")";
}
