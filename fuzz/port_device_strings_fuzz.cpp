// The port list built from the strings a system's device manager gives for
// its serial port devices (port name, friendly name, instance identifier),
// through a fake list so that the Windows rules run here: every entry is a
// COM port by its number, named within the display name's bounds, without
// control characters after the port name, and sorted by number; a cable's
// friendly name written back stays within bounds too.
//
// The input: devices separated by 0x00 bytes, each its three strings
// separated by 0x01 bytes; a missing string is one the system could not
// give. The first byte says which listed ports are busy (bit n for the n-th)
// and the table's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_port_enum.h"
#include "port_naming.h"

namespace {

class FuzzDeviceList : public PortDeviceList {
 public:
  FuzzDeviceList(std::vector<PortDevice> devices, uint8_t busy) : devices_(std::move(devices)), busy_(busy) {}

  bool SystemVersion(WindowsVersion* version) override {
    version->platform = WindowsPlatform::NT;
    version->major = 10;
    version->minor = 0;
    return true;
  }
  int32_t ListDevices(std::vector<PortDevice>* devices) override {
    *devices = devices_;
    return 0;
  }
  int32_t WriteFriendlyName(size_t index, const std::string& name) override {
    if (index >= devices_.size() || name.empty() || name.size() > kPortDisplayNameMax) abort();
    return -1;
  }
  int32_t OpenTest(const std::string&, LineOpenFailure* failure) override {
    const bool busy = (busy_ >> (opened_++ % 8)) & 1;
    *failure = busy ? LineOpenFailure::InUse : LineOpenFailure::None;
    return busy ? -16 : 1;
  }

 private:
  std::vector<PortDevice> devices_;
  uint8_t busy_;
  uint32_t opened_ = 0;
};

std::vector<std::optional<std::string>> Split(std::string_view text, char separator) {
  std::vector<std::optional<std::string>> parts;
  size_t from = 0;
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == separator) {
      parts.emplace_back(std::string(text.substr(from, at - from)));
      from = at + 1;
    }
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<PortDevice> devices;
  for (const std::optional<std::string>& device : Split(input, '\0')) {
    const std::vector<std::optional<std::string>> strings = Split(*device, '\1');
    PortDevice port;
    port.portName = strings[0];
    if (strings.size() > 1) port.friendlyName = strings[1];
    if (strings.size() > 2) port.instanceId = strings[2];
    devices.push_back(std::move(port));
  }

  FuzzDeviceList list(devices, data[0]);
  std::vector<std::string> names;
  if (ListDevicePortNames(list, &names) != 0) abort();
  for (const std::string& name : names) {
    if (name.size() > kDevicePortNameMax || ComPortNumber(name) < 0) abort();
  }

  const int32_t capacity = 1 + data[0] % 32;
  std::vector<PortEntry> table(static_cast<size_t>(capacity));
  int32_t count = 0;
  DevicePortEnum(list, nullptr, table.data(), capacity, &count, false);
  if (count < 0 || count > capacity) abort();
  for (int32_t i = 0; i < count; ++i) {
    const PortEntry& entry = table[static_cast<size_t>(i)];
    if (entry.displayName.size() > kPortDisplayNameMax || entry.portNumber != ComPortNumber(entry.portName)) abort();
    if (entry.displayName.rfind(entry.portName, 0) != 0) abort();
    // The port name is the system's own, kept whole; the rest of the name is
    // made from the device's strings with their control characters blanked.
    for (const char c : entry.displayName.substr(entry.portName.size())) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) abort();
    }
    if (i > 0 && table[static_cast<size_t>(i - 1)].portNumber > entry.portNumber) abort();
  }
  return 0;
}
