#include "line_forms.h"

#include <iterator>

#include "local_serial_port.h"
#include "memory_line.h"
#include "network_line.h"

namespace {

// One form of port name: how a name of the form is told, its line, and its probe.
struct LineForm {
  bool (*matches)(const std::string& portName);
  std::unique_ptr<SerialLine> (*make)(const std::string& portName, LineClock& clock);
  int32_t (*probe)(const std::string& portName, LineOpenFailure* failure);
};

// The forms, most particular first; the last takes every name (a local device).
const LineForm kForms[] = {
    {IsMemoryPortName, [](const std::string& name, LineClock&) -> std::unique_ptr<SerialLine> {
       return std::make_unique<MemoryLine>(name);
     },
     ProbeMemoryPort},
    {IsNetworkPortName, [](const std::string& name, LineClock& clock) -> std::unique_ptr<SerialLine> {
       return std::make_unique<NetworkLine>(name, clock);
     },
     [](const std::string& name, LineOpenFailure* failure) { return ProbeNetworkPort(name, SystemClock(), failure); }},
    {[](const std::string&) { return true; },
     [](const std::string& name, LineClock&) { return MakeLocalSerialLine(name); }, ProbeLocalSerialPort},
};

const LineForm& FormOf(const std::string& portName) {
  for (const LineForm& form : kForms) {
    if (form.matches(portName)) return form;
  }
  return kForms[std::size(kForms) - 1];
}

}  // namespace

bool IsLocalPortName(const std::string& portName) { return &FormOf(portName) == &kForms[std::size(kForms) - 1]; }

std::unique_ptr<SerialLine> MakeSerialLine(const std::string& portName, LineClock& clock) {
  return FormOf(portName).make(portName, clock);
}

int32_t ProbeSerialPort(const std::string& portName, LineOpenFailure* failure) {
  return FormOf(portName).probe(portName, failure);
}
