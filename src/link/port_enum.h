// The list of serial ports offered to the user: the ports the system
// presents, ordered by number and marked when another program holds them,
// optionally completed by probing the numbered ports the system may not list
// (ttyS0..ttyS15; COM1..COM16 where the device manager lists the ports).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orva_serial.h"
#include "port_naming.h"

// Result codes of the port list.
enum : int32_t {
  kPortEnumNoTable = -10,     // table or count missing
  kPortEnumNoCapacity = -11,  // a capacity of 0 or less
  kPortEnumNoMemory = -60,    // the working table cannot be allocated
};

// Entries every caller's table holds.
constexpr int32_t kPortTableSize = 16;

struct PortEntry {
  // What DSOpen receives: the whole device name under /dev ("ttyUSB12",
  // "pts/17"), or an absolute path when the ports live in another folder.
  std::string portName;
  // What the user sees, at most kPortDisplayNameMax bytes: the device name
  // followed by the device's friendly name, and " (busy)" when another
  // program holds the port or " (no access)" when the user may not open it.
  std::string displayName;
  // The number that ends the device name (ttyUSB3 is 3).
  int32_t portNumber = 0;
  // False when the user has no permission to open the port.
  bool access = true;
};

class PortDeviceList;

// Whether the port list leaves the port `portName` unopened.
using PortLeftAlone = std::function<bool(const std::string& portName)>;

// Where the system's devices are found; tests point these at a fake tree or
// give a fake device list.
struct PortEnumOptions {
  std::string sysfsRoot = "/sys";
  std::string devRoot = "/dev";
  // The device manager's list of port devices (port_devices.h); null takes
  // the system's own where it keeps one (Windows). With a list the ports
  // are found, ordered, named and probed as DevicePortEnum tells
  // (device_port_enum.h), and the two roots are not used.
  PortDeviceList* deviceList = nullptr;
  // The ports a run of this program holds (the station's bays): the busy
  // test never opens them, which could take a port from its run in the
  // instrument's restart wait; they are listed as busy. Empty: none.
  PortLeftAlone leftAlone = nullptr;
};

// Fills `table` with the serial ports. On entry *count is the table's
// capacity; on return it is the number of entries filled, and the entries
// after them are cleared.
//
// Order: ascending port number. Among equal numbers (ttyS0 and ttyUSB0) the
// port found later comes first; ports are found by the letters of their name,
// then by number, so ttyUSB0 precedes ttyS0, which precedes ttyACM0.
// Every listed port is opened exclusively for a moment (line settings are
// left alone); one refused for lack of permission (EACCES, EPERM) gets the
// no-access mark and `access` false, one that cannot be taken otherwise the
// busy mark.
//
// With `forceProbing`, or when the system's list cannot be read, the legacy
// ports ttyS0..ttyS15 not listed yet are tried in turn and appended while
// room is left: a port that opens exists; one refused with EACCES or EPERM
// exists without access; one refused with EBUSY, EAGAIN or ETIMEDOUT exists
// but is busy; any other failure (ENOENT, ENODEV, ENXIO, or EIO from a slot
// without a UART) means no such port.
//
// Where the system keeps a device manager's list of ports (Windows, or a
// fake list in the options) the ports come from that list instead, as
// DevicePortEnum tells (device_port_enum.h).
//
// `link` only carries the log and may be null. Returns -10 when table or
// count is missing, -11 for a capacity below 1, -60 when memory runs out;
// otherwise the number of ports the system listed, 1 when its list could not
// be read, and 1 whenever probing added a port.
int32_t CommPortEnum(const OrvaSerial* link, PortEntry* table, int32_t* count, bool forceProbing,
                     const PortEnumOptions& options = PortEnumOptions());

// The names DSOpen takes of the serial ports the system lists (as
// CommPortEnum names them, in its discovery order; from the device list
// where the system keeps one), without opening any:
// a watch for ports that appear must not take a port from its user.
// Returns 0, or the negated errno when the system's list cannot be read.
int32_t ListPortNames(const PortEnumOptions& options, std::vector<std::string>* names);
