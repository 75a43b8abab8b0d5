// A fake device manager's list of port devices (Windows' "Ports" class),
// set up by a test, which records what the code under test did with it.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "port_devices.h"

// A device as the fake lists it; a null text is one the system cannot give.
struct Device {
  const char* portName;
  const char* friendlyName = nullptr;
  const char* instanceId = nullptr;
};

inline std::optional<std::string> FakeDeviceText(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// The system as a test sets it up. Ports the list names open, unless a test
// says another program holds them or they fail otherwise; other names open
// only when a test makes them present.
class FakeDeviceList : public PortDeviceList {
 public:
  static constexpr int32_t kNotThere = -2;  // the error a fake port that is not there gives
  static constexpr int32_t kHeld = -32;     // the error a fake port another program holds gives

  std::optional<WindowsVersion> version = WindowsVersion{WindowsPlatform::NT, 10, 0, 19045, ""};
  int32_t listError = 0;
  int32_t writeError = 0;
  std::vector<Device> devices;
  std::map<std::string, LineOpenFailure> ports;  // by name: None opens, any other kind fails so

  // What the port list did.
  int listings = 0;
  std::vector<std::pair<size_t, std::string>> written;
  std::vector<std::string> opened;

  bool SystemVersion(WindowsVersion* out) override {
    if (version) *out = *version;
    return version.has_value();
  }
  int32_t ListDevices(std::vector<PortDevice>* out) override {
    ++listings;
    out->clear();
    if (listError < 0) return listError;
    for (const Device& d : devices)
      out->push_back({FakeDeviceText(d.portName), FakeDeviceText(d.friendlyName), FakeDeviceText(d.instanceId)});
    return 0;
  }
  int32_t WriteFriendlyName(size_t index, const std::string& name) override {
    written.emplace_back(index, name);
    return writeError < 0 ? writeError : 1;
  }
  int32_t OpenTest(const std::string& portName, LineOpenFailure* failure) override {
    opened.push_back(portName);
    auto found = ports.find(portName);
    const bool listed = std::any_of(devices.begin(), devices.end(),
                                    [&](const Device& d) { return d.portName && portName == d.portName; });
    *failure = found != ports.end() ? found->second : listed ? LineOpenFailure::None : LineOpenFailure::NotAvailable;
    if (*failure == LineOpenFailure::None) return 1;
    return *failure == LineOpenFailure::InUse ? kHeld : kNotThere;
  }
};
