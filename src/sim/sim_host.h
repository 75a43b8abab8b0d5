// A virtual instrument on a port the host opens by name, whichever kind of
// port carries it: a pseudo-terminal served by a thread of its own
// (OrvaSim), or a port in memory served on the host's thread (MemorySim).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim_state.h"

class SimHost {
 public:
  virtual ~SimHost() = default;

  // Makes the port: 1, or a negated errno (-EINVAL for unusable options).
  virtual int32_t Start() = 0;
  // The name the host opens the port by.
  virtual std::string PortName() const = 0;
  // The name a port list shows for the port.
  virtual std::string ListedName() const { return PortName(); }
  virtual SimSnapshot Snapshot() const = 0;
  // Waits until `until` holds for the state or `timeoutMs` of the port's
  // time passes; returns whether it held.
  virtual bool WaitFor(const std::function<bool(const SimSnapshot&)>& until, uint32_t timeoutMs) const = 0;
  // Switches the instrument off and on.
  virtual void PowerCycle() = 0;
  // Plugs the instrument in again after it hung up; it starts afresh from
  // its flash. 1, 0 when it was not unplugged, or a negated errno.
  virtual int32_t Replug() = 0;
  // Erases the information flash behind the firmware's back: the settings
  // return to their factory values while the firmware keeps running.
  virtual void EraseInformationFlash() = 0;
};
