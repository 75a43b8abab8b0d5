// Port naming on device strings a USB device reports: the input is split at
// NUL bytes into the device name, manufacturer, product, serial number and
// product id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port_naming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(5);
  size_t field = 0;
  for (size_t i = 0; i < size && field < fields.size(); ++i) {
    if (data[i] == 0) {
      ++field;
    } else {
      fields[field] += static_cast<char>(data[i]);
    }
  }
  const std::string& deviceName = fields[0];
  if (PortNumberFromName(deviceName) < -1) abort();

  UsbPortStrings usb{CleanDeviceString(fields[1]), CleanDeviceString(fields[2]), CleanDeviceString(fields[3]),
                     CleanDeviceString(fields[4])};
  for (const std::string* text : {&usb.manufacturer, &usb.product, &usb.serial, &usb.idProduct}) {
    for (char c : *text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) abort();
    }
  }
  std::string display = ListedPortDisplayName(deviceName, &usb);
  if (display.size() > kPortDisplayNameMax) abort();
  AppendBusyMark(&display);
  if (display.size() > kPortDisplayNameMax || display.rfind(" (busy)") != display.size() - 7) abort();
  return 0;
}
