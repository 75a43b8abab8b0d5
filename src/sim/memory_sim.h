// The virtual instrument on a port in memory ("memory:NAME"): it answers on
// the host's own thread whenever the host's link touches the line or waits
// on it, keeping the time of the clock the port is given. On a virtual clock
// a run against it costs no waiting; on the system clock (the demo where
// there are no pseudo-terminals) it answers in real time. The line between
// the two behaves as on a pseudo-terminal: garbled at a wrong rate, paced
// when asked, hung up when a fault says so.
//
//   VirtualClock clock;
//   MemorySim sim(options, "hr1", clock);
//   if (sim.Start() < 0) ...;          // sim.PortName() is the port to open
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "memory_line.h"
#include "sim_host.h"
#include "sim_instrument.h"
#include "sim_line.h"
#include "sim_options.h"
#include "sim_state.h"

class MemorySim : public SimHost, public MemoryPeer {
 public:
  // The clock must outlive the simulator, and the host's links keep it too.
  MemorySim(SimOptions options, std::string name, LineClock& clock);
  ~MemorySim() override;
  MemorySim(const MemorySim&) = delete;
  MemorySim& operator=(const MemorySim&) = delete;

  // Makes the port: 1, -EINVAL for unusable options (see CheckSimOptions),
  // -EEXIST when a port of that name is there already.
  int32_t Start() override;
  // The name to open, "memory:<name>".
  std::string PortName() const override { return portName_; }

  SimSnapshot Snapshot() const override;
  // Lets the port's time pass (on a virtual clock: moves it), the
  // instrument acting as it falls due.
  bool WaitFor(const std::function<bool(const SimSnapshot&)>& until, uint32_t timeoutMs) const override;
  void PowerCycle() override;
  int32_t Replug() override;
  void EraseInformationFlash() override;

  // The port's far end.
  void HostOpened(MemoryPort& port, uint32_t baud, uint64_t nowMs) override;
  void HostClosed(MemoryPort& port, uint64_t nowMs) override;
  void HostRate(MemoryPort& port, uint32_t baud, uint64_t nowMs) override;
  void Receive(MemoryPort& port, const std::string& bytes, uint64_t nowMs) override;
  void Act(MemoryPort& port, uint64_t nowMs) override;
  uint64_t NextActionMs() const override;

 private:
  // Bytes the host wrote, heard by the instrument once they crossed the line.
  struct Heard {
    std::string bytes;
    uint32_t hostBaud;
    uint64_t atUs;
  };

  // Sends what the instrument said and starts a hang-up its fault asks for.
  void Deliver(MemoryPort& port, uint64_t nowMs);
  void HangUp(MemoryPort& port);

  SimOptions options_;
  std::string portName_;
  LineClock& clock_;
  std::unique_ptr<SimInstrument> instrument_;  // guarded by mu_
  std::unique_ptr<MemoryPort> port_;
  SimLineModel line_;
  std::deque<Heard> heard_;
  mutable std::mutex mu_;
};
