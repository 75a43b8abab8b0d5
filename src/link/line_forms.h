// The forms of port names and the line each stands for: "memory:NAME" is a
// port in memory, "rfc2217://HOST:PORT" and "socket://HOST:PORT" a serial
// port on the network, anything else a local serial device by name or path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "line_clock.h"
#include "serial_line.h"

// Whether the name stands for a local serial device (neither a port in
// memory nor one on the network).
bool IsLocalPortName(const std::string& portName);

// The line for a port name, chosen by the name's form, keeping its time by
// `clock` (the link's). Never null; nothing is opened yet.
std::unique_ptr<SerialLine> MakeSerialLine(const std::string& portName, LineClock& clock = SystemClock());

// Takes the port exclusively without touching its line settings and releases
// it at once: 1, or a negated system error with its kind in `failure`.
int32_t ProbeSerialPort(const std::string& portName, LineOpenFailure* failure);
