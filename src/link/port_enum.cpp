/*
 * Builds the table of serial ports a user chooses from. A device list, where there is one, takes
 * over the whole job; otherwise the ports read from sysfs are filtered to numbered names, put in
 * discovery order, cut to the table's capacity, reordered by number and probed. Legacy ttyS ports
 * then fill the remaining room when asked for or when sysfs could not be read. ListPortNames
 * shares the listing step but opens nothing and keeps discovery order.
 */
#include "port_enum.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "device_port_enum.h"
#include "port_devices.h"
#include "port_folder.h"
#include "port_probe.h"
#include "system_ports.h"

namespace {

// A port the system lists, numbered and with its strings cleaned for display.
struct ListedPort {
  std::string deviceName;
  int32_t number = -1;  // PortNumberFromName(deviceName)
  bool hasUsb = false;
  UsbPortStrings usb;
};

// A port name without its number ("ttyUSB" of "ttyUSB12").
std::string_view stemOf(const std::string& name) {
  // For a name of digits alone the search gives npos, and npos + 1 wraps to 0, so the stem is
  // empty. The view points into `name`, which must outlive it.
  return std::string_view(name).substr(0, name.find_last_not_of("0123456789") + 1);
}

// Discovery order: by the name's letters, then by number ("ttyACM0",
// "ttyS2", "ttyS10", "ttyUSB0").
bool discoveredBefore(const ListedPort& a, const ListedPort& b) {
  std::string_view aStem = stemOf(a.deviceName), bStem = stemOf(b.deviceName);
  if (aStem != bStem) return aStem < bStem;
  if (a.number != b.number) return a.number < b.number;
  // The full name settles ties such as "ttyS1" and "ttyS01", so different names never compare as
  // equal.
  return a.deviceName < b.deviceName;
}

// The ports the system lists whose name ends in a number, in discovery
// order. 0, or the system's negated error when its list cannot be read.
int32_t listSystemPorts(const std::string& systemRoot, std::vector<ListedPort>* ports) {
  ports->clear();
  std::vector<SystemPort> system;
  const int32_t result = ListSystemSerialPorts(systemRoot, &system);
  if (result < 0) return result;
  for (SystemPort& found : system) {
    ListedPort port;
    // Read before the name is moved out of `found` below.
    port.number = PortNumberFromName(found.deviceName);
    if (port.number < 0) continue;
    port.deviceName = std::move(found.deviceName);
    port.hasUsb = found.hasUsb;
    port.usb = CleanUsbStrings(found.usb);
    ports->push_back(std::move(port));
  }
  std::sort(ports->begin(), ports->end(), discoveredBefore);
  return 0;
}

constexpr int kLegacyPortCount = 16;  // ttyS0..ttyS15

// The device list the options give, else the system's own, kept in `own`;
// null where the system keeps none (its ports are read from sysfs).
PortDeviceList* deviceListOf(const PortEnumOptions& options, std::unique_ptr<PortDeviceList>* own) {
  // A list from the options stays its giver's; the system's belongs to `own`, which must live as
  // long as the returned pointer is used.
  if (options.deviceList) return options.deviceList;
  *own = SystemPortDeviceList();
  return own->get();
}

int32_t enumerate(OrvaLog* log, PortEntry* table, int32_t capacity, int32_t* count, bool forceProbing,
                  const PortEnumOptions& options) {
  const PortFolder folder(options.devRoot);
  std::vector<ListedPort> listed;
  int32_t result = 1;
  int32_t err = listSystemPorts(options.sysfsRoot, &listed);
  if (err < 0) {
    if (log)
      log->LogPrint(kLogDetail, kPortEnumLogTag, "cannot read the system's serial ports (error %d), probing ttyS0 to ttyS15",
                    -err);
    // `listed` is empty and `result` stays 1 here, so only the probing below can fill the table.
    forceProbing = true;
  } else {
    // The cut goes by discovery order, not by number: with room for 2, ttyACM7, ttyS0 and ttyUSB1
    // leave ttyACM7 and ttyS0. It also keeps the filling loop inside the table.
    if (listed.size() > static_cast<size_t>(capacity)) listed.resize(static_cast<size_t>(capacity));
    result = static_cast<int32_t>(listed.size());
    // Ascending numbers; equal numbers in the reverse of their discovery order.
    std::reverse(listed.begin(), listed.end());
    // The sort must be stable to keep the reversed order among equals: ttyACM0, ttyS0, ttyS2,
    // ttyUSB0 become ttyUSB0, ttyS0, ttyACM0, ttyS2.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const ListedPort& a, const ListedPort& b) { return a.number < b.number; });
  }

  int32_t filled = 0;
  for (const ListedPort& port : listed) {
    PortEntry& entry = table[filled++];
    entry.portName = folder.portName(port.deviceName);
    entry.displayName = ListedPortDisplayName(port.deviceName, port.hasUsb ? &port.usb : nullptr);
    entry.portNumber = port.number;
    LineOpenFailure failure = LineOpenFailure::None;
    // The leave-alone test gets the name DSOpen would take, the probe the full path. Whatever
    // comes back, a listed port keeps its entry.
    const int32_t probe = ProbeUnlessLeftAlone(options.leftAlone, entry.portName, [&](LineOpenFailure* f) {
      return SerialProbePort(folder.path(port.deviceName), f);
    }, &failure);
    MarkProbedEntry(&entry, probe, failure);
  }

  // A full table ends the probing, so a listing that was cut short is never followed by probes.
  for (int n = 0; forceProbing && n < kLegacyPortCount && filled < capacity; ++n) {
    const std::string deviceName = "ttyS" + std::to_string(n);
    bool alreadyListed = std::any_of(listed.begin(), listed.end(),
                                     [&](const ListedPort& port) { return port.deviceName == deviceName; });
    if (alreadyListed) continue;
    LineOpenFailure failure = LineOpenFailure::None;
    const int32_t probe = ProbeUnlessLeftAlone(options.leftAlone, folder.portName(deviceName), [&](LineOpenFailure* f) {
      return SerialProbePort(folder.path(deviceName), f);
    }, &failure);
    // Unlike a listed port, a slot takes an entry only once the probe shows that it exists, so
    // absent ones leave no gaps.
    if (!ProbedPortExists(probe, failure)) continue;
    PortEntry& entry = table[filled++];
    entry.portName = folder.portName(deviceName);
    entry.displayName = PlainPortDisplayName(deviceName);
    entry.portNumber = n;
    MarkProbedEntry(&entry, probe, failure);
    // The result is not the number of entries: 3 listed ports and 2 added ones give a *count of 5
    // and a return of 1.
    result = 1;
  }

  *count = filled;
  return result;
}

}  // namespace

int32_t CommPortEnum(const OrvaSerial* link, PortEntry* table, int32_t* count, bool forceProbing,
                     const PortEnumOptions& options) {
  if (!table || !count) return kPortEnumNoTable;
  if (*count < 1) return kPortEnumNoCapacity;
  const int32_t capacity = *count;
  // Cleared before anything is listed, so a failure further on leaves no ports of an earlier call
  // behind.
  for (int32_t i = 0; i < capacity; ++i) table[i] = PortEntry();
  *count = 0;
  try {
    OrvaLog* log = link ? link->log() : nullptr;
    std::unique_ptr<PortDeviceList> system;
    if (PortDeviceList* devices = deviceListOf(options, &system))
      return DevicePortEnum(*devices, log, table, capacity, count, forceProbing, options.leftAlone);
    return enumerate(log, table, capacity, count, forceProbing, options);
  } catch (const std::bad_alloc&) {
    // Memory may run out with the table half filled, so it is emptied again.
    for (int32_t i = 0; i < capacity; ++i) table[i] = PortEntry();
    *count = 0;
    return kPortEnumNoMemory;
  }
}

int32_t ListPortNames(const PortEnumOptions& options, std::vector<std::string>* names) {
  names->clear();
  std::unique_ptr<PortDeviceList> system;
  if (PortDeviceList* devices = deviceListOf(options, &system)) return ListDevicePortNames(*devices, names);
  std::vector<ListedPort> listed;
  const int32_t result = listSystemPorts(options.sysfsRoot, &listed);
  if (result < 0) return result;
  const PortFolder folder(options.devRoot);
  for (const ListedPort& port : listed) names->push_back(folder.portName(port.deviceName));
  return 0;
}
