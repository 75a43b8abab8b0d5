/*
 * Builds the table of serial ports from the system's device list, and opens COM1 to COM16 in turn
 * where that list cannot be used. The enumeration and the two lookups share the same two gates:
 * whether the system's version allows the list, and whether a device's name makes it a port. The
 * lookups only read the list, and return a negated error where the enumeration would fall back to
 * probing.
 */
#include "device_port_enum.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "port_naming.h"
#include "port_probe.h"

namespace {

constexpr int32_t kProbedPortCount = 16;      // COM1..COM16
constexpr uint32_t kFirstListingNtMajor = 5;  // NT 4 and older: no device list

// The device's port name and number when the device is a port.
bool portOf(const PortDevice& device, int32_t* number) {
  // The number may be used only after a true result: for a name that is no port's it is negative,
  // and for a missing or overlong name it is not set.
  if (!device.portName || device.portName->size() > kDevicePortNameMax) return false;
  *number = ComPortNumber(*device.portName);
  return *number >= 0;
}

// Whether the device list may be used on the running system: the log says
// why not.
bool listUsable(PortDeviceList& devices, OrvaLog* log) {
  WindowsVersion version;
  if (!devices.SystemVersion(&version)) {
    if (log) log->LogPrint(kLogDetail, kPortEnumLogTag, "cannot read the system's version, probing COM1 to COM16");
    return false;
  }
  // Only the NT platform is held to the major version: 4.0 is sent to probing, while 5.0 and the
  // other platforms go on to the list.
  if (version.platform == WindowsPlatform::NT && version.major < kFirstListingNtMajor) {
    if (log)
      log->LogPrint(kLogDetail, kPortEnumLogTag, "no device list on Windows NT %u.%u, probing COM1 to COM16",
                    version.major, version.minor);
    return false;
  }
  return true;
}

// The ports of the device list in the system's order, at most `capacity`,
// named; the maker's cable gets its name written back. 0, or the list's
// negated error.
int32_t listedPorts(PortDeviceList& devices, OrvaLog* log, int32_t capacity, std::vector<PortEntry>* ports) {
  std::vector<PortDevice> listed;
  const int32_t err = devices.ListDevices(&listed);
  if (err < 0) {
    if (log)
      log->LogPrint(kLogDetail, kPortEnumLogTag, "cannot read the system's serial ports (error %d), probing COM1 to COM16",
                    -err);
    return err;
  }
  // Skipped devices take up no room: with a capacity of 2 and the devices COM3, LPT1, COM4, both
  // COM ports are listed.
  for (size_t index = 0; index < listed.size() && ports->size() < static_cast<size_t>(capacity); ++index) {
    const PortDevice& device = listed[index];
    PortEntry entry;
    if (!portOf(device, &entry.portNumber)) continue;
    entry.portName = *device.portName;
    const DevicePortNames names = DevicePortDisplayName(entry.portName, device.friendlyName, device.instanceId);
    entry.displayName = names.displayName;
    // The index handed on is the device's place in the whole list, skipped devices included, not
    // its place among the ports.
    if (!names.cableFriendlyName.empty()) {
      // Other programs show the cable by the same name; most systems let
      // only an administrator write it, and the list goes on without.
      const int32_t written = devices.WriteFriendlyName(index, names.cableFriendlyName);
      if (written < 0 && log)
        log->LogPrint(kLogDetail, kPortEnumLogTag, "cannot name %s \"%s\" in the device registry (error %d)",
                      entry.portName.c_str(), names.cableFriendlyName.c_str(), -written);
    }
    ports->push_back(std::move(entry));
  }
  return 0;
}

}  // namespace

int32_t DevicePortEnum(PortDeviceList& devices, OrvaLog* log, PortEntry* table, int32_t capacity, int32_t* count,
                       bool forceProbing, const PortLeftAlone& leftAlone) {
  std::vector<PortEntry> ports;
  int32_t result = 1;
  // The list is read only on a system that passes the first test. A failed read leaves `ports`
  // empty, so probing then starts with an empty table.
  if (!listUsable(devices, log) || listedPorts(devices, log, capacity, &ports) < 0) {
    forceProbing = true;
  } else {
    result = static_cast<int32_t>(ports.size());
    // Ascending numbers; equal numbers in the reverse of the system's order.
    std::reverse(ports.begin(), ports.end());
    // The sort must be stable to keep the reversal among equal numbers: COM3 (a), COM1, COM3 (b)
    // is reversed to b, COM1, a and sorted to COM1, b, a.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const PortEntry& a, const PortEntry& b) { return a.portNumber < b.portNumber; });
  }

  int32_t filled = 0;
  for (PortEntry& entry : ports) {
    LineOpenFailure failure = LineOpenFailure::None;
    // A listed port stays in the table whatever its test gives; the outcome only goes into its
    // marking.
    const int32_t probe = ProbeUnlessLeftAlone(leftAlone, entry.portName,
                                               [&](LineOpenFailure* f) { return devices.OpenTest(entry.portName, f); },
                                               &failure);
    MarkProbedEntry(&entry, probe, failure);
    table[filled++] = std::move(entry);
  }
  const int32_t listedCount = filled;

  for (int32_t n = 1; forceProbing && n <= kProbedPortCount && filled < capacity; ++n) {
    // Only the listed entries are searched, since the numbers probing adds rise by one and cannot
    // repeat.
    const bool alreadyListed = std::any_of(table, table + listedCount, [n](const PortEntry& e) { return e.portNumber == n; });
    if (alreadyListed) continue;
    const std::string name = "COM" + std::to_string(n);
    LineOpenFailure failure = LineOpenFailure::None;
    const int32_t probe =
        ProbeUnlessLeftAlone(leftAlone, name, [&](LineOpenFailure* f) { return devices.OpenTest(name, f); }, &failure);
    // The kind of failure decides here, not the failure itself: a port held by another program
    // does not open and still exists.
    if (!ProbedPortExists(probe, failure)) continue;
    PortEntry& entry = table[filled++];
    entry.portName = name;
    entry.displayName = PlainPortDisplayName(name);
    entry.portNumber = n;
    MarkProbedEntry(&entry, probe, failure);
    // Replaces the listed count: two listed ports and one added by probing give a result of 1 with
    // *count at 3.
    result = 1;
  }

  *count = filled;
  return result;
}

int32_t ListDevicePortNames(PortDeviceList& devices, std::vector<std::string>* names) {
  names->clear();
  if (!listUsable(devices, nullptr)) return -ENOSYS;
  std::vector<PortDevice> listed;
  const int32_t err = devices.ListDevices(&listed);
  if (err < 0) return err;
  int32_t number = 0;
  for (const PortDevice& device : listed) {
    if (portOf(device, &number)) names->push_back(*device.portName);
  }
  return 0;
}

int32_t FindDevicePort(PortDeviceList& devices, const std::string& portName, PortDevice* device) {
  if (!listUsable(devices, nullptr)) return -ENOSYS;
  std::vector<PortDevice> listed;
  const int32_t err = devices.ListDevices(&listed);
  if (err < 0) return err;
  const auto sameName = [&portName](const std::string& name) {
    // Both ends are given, so names of different length differ and "COM1" does not match "COM10".
    // The casts are needed because toupper is undefined for negative char values.
    return std::equal(name.begin(), name.end(), portName.begin(), portName.end(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
  };
  int32_t number = 0;
  for (PortDevice& candidate : listed) {
    // The first match in the system's order wins; *device is left alone unless the result is 1.
    if (portOf(candidate, &number) && sameName(*candidate.portName)) {
      *device = std::move(candidate);
      return 1;
    }
  }
  return 0;
}
