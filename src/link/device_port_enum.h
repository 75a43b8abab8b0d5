// The port list where the system's device manager lists the serial port
// devices (the "Ports" class of Windows): which devices are ports, their
// order, names, busy marks, the cable's name given back to the device
// registry and the probing of COM1..COM16. CommPortEnum comes here when the
// system keeps such a list; the rules only see the list's interface, so a
// fake list tests them on every system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orva_log.h"
#include "port_devices.h"
#include "port_enum.h"

// Longest port name taken from a device's "PortName", in bytes.
constexpr size_t kDevicePortNameMax = 24;

// Fills `table` (of `capacity` entries, all cleared) and sets *count:
// 1. The device list is used unless the system is Windows NT older than
//    version 5 or its version cannot be read; then, and when the list cannot
//    be had, probing is forced.
// 2. A device is a port when its "PortName" is COM followed by a number
//    (ComPortNumber) and at most kDevicePortNameMax bytes long; devices are
//    taken in the system's order until the table is full, named by
//    DevicePortDisplayName. The maker's cable gets its friendly name written
//    back; a failure to write it is logged and otherwise ignored.
// 3. Order: ascending number; equal numbers in the reverse of the system's
//    order.
// 4. Busy test: each listed port is opened unshared for a moment; one that
//    does not open is marked " (busy)".
// 5. Probing, when forced, while room is left: COM1..COM16 whose number is
//    not listed yet are opened in turn. One that opens is there, one held by
//    another program (access denied, general failure, sharing violation,
//    semaphore time-out: LineOpenFailure::InUse) is there and busy, any
//    other failure means no such port. A port found is appended as
//    "COM<n> Communications Port".
// A port `leftAlone` names is never opened by 4. or 5.: it counts as busy.
// Returns the number of ports the list gave when it was read, else 1, and 1
// whenever probing added a port.
int32_t DevicePortEnum(PortDeviceList& devices, OrvaLog* log, PortEntry* table, int32_t capacity, int32_t* count,
                       bool forceProbing, const PortLeftAlone& leftAlone = {});

// The port names of the devices that are ports (step 2, without a limit and
// without writing or opening anything), in the system's order: 0, or a
// negated error number when the list cannot be used.
int32_t ListDevicePortNames(PortDeviceList& devices, std::vector<std::string>* names);

// The device of the list that is the port `portName` (step 2; the name's
// case aside, as the system takes it), without writing or opening anything:
// 1 with *device filled, 0 when the list holds no such port, or a negated
// error number when the list cannot be used.
int32_t FindDevicePort(PortDeviceList& devices, const std::string& portName, PortDevice* device);
