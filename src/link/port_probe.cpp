/*
 * Turns the result of a port's open test into what the port list shows. A port to be left alone
 * gets the result of one in use without being opened, so MarkProbedEntry marks it busy and
 * ProbedPortExists counts it as there.
 */
#include "port_probe.h"

#include "port_naming.h"

void MarkProbedEntry(PortEntry* entry, int32_t probe, LineOpenFailure failure) {
  if (probe >= 0) return;
  if (failure == LineOpenFailure::NoAccess) {
    entry->access = false;
    AppendNoAccessMark(&entry->displayName);
  } else {
    AppendBusyMark(&entry->displayName);
  }
}

bool ProbedPortExists(int32_t probe, LineOpenFailure failure) {
  return probe >= 0 || failure == LineOpenFailure::InUse || failure == LineOpenFailure::NoAccess;
}

int32_t ProbeUnlessLeftAlone(const PortLeftAlone& leftAlone, const std::string& portName,
                             const std::function<int32_t(LineOpenFailure*)>& probe, LineOpenFailure* failure) {
  // An unset `leftAlone` is not called; the port is then tested.
  if (leftAlone && leftAlone(portName)) {
    *failure = LineOpenFailure::InUse;
    return -1;
  }
  return probe(failure);
}
