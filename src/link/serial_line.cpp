#include "serial_line.h"

#include "memory_line.h"
#include "termios_line.h"

// The forms of port names, most particular first; a name of no other form
// is a local device.
std::unique_ptr<SerialLine> MakeSerialLine(const std::string& portName) {
  if (IsMemoryPortName(portName)) return std::make_unique<MemoryLine>(portName);
  return std::make_unique<TermiosLine>(portName);
}

int32_t ProbeSerialPort(const std::string& portName, LineOpenFailure* failure) {
  if (IsMemoryPortName(portName)) return ProbeMemoryPort(portName, failure);
  return ProbeTermiosPort(portName, failure);
}
