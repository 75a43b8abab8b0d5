// What the open test of a port tells the port list, whatever the system
// lists its ports with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "port_enum.h"
#include "serial_line.h"

// The tag of the port list's log lines.
inline constexpr const char* kPortEnumLogTag = "CommPortEnum";

// Marks an entry whose open test failed (`probe` below 0): " (no access)"
// and `access` false when the user may not open the port, " (busy)" for any
// other failure. An entry whose test succeeded stays as it is.
void MarkProbedEntry(PortEntry* entry, int32_t probe, LineOpenFailure failure);

// The open test of `portName` by `probe`, unless `leftAlone` names the port:
// then it is not opened and counts as in use (-1).
int32_t ProbeUnlessLeftAlone(const PortLeftAlone& leftAlone, const std::string& portName,
                             const std::function<int32_t(LineOpenFailure*)>& probe, LineOpenFailure* failure);

// Whether a port tried by its name alone is there: it opened, or was
// refused because another program holds it or the user may not open it. Any
// other failure means there is no such port.
bool ProbedPortExists(int32_t probe, LineOpenFailure failure);
