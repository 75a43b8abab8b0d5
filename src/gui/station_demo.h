// The station's demo: four virtual HandReads 1.37 plugged into the station's
// port list one after another; the third is cut off mid-upload, unplugged,
// switched off and on and plugged in again, so that its bay completes the
// update from its port's backup.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugged_ports.h"
#include "ports_in_use.h"
#include "sim_host.h"

class LineClock;

class StationDemo {
 public:
  // `inUse`: the station's runs, whose end the cut-off instrument waits
  // for before it is plugged in again. `gapMs`: the time between two
  // plug-ins; `timeScale` shortens the instruments' restart (1: as the real
  // ones).
  StationDemo(PluggedPorts& ports, const PortsInUse& inUse, LineClock& clock, int gapMs = 1500,
              double timeScale = 1.0);
  // Unplugs every instrument and lets them go.
  ~StationDemo();
  StationDemo(const StationDemo&) = delete;
  StationDemo& operator=(const StationDemo&) = delete;

  // Makes the instruments: 1, or the first one's negated error.
  int32_t Start();
  // Plugs them in on a thread of its own.
  void Run();
  // The instruments, in the order they are plugged in.
  const std::vector<std::unique_ptr<SimHost>>& instruments() const { return sims_; }

 private:
  void Plan();
  // Waits `ms` unless the demo ends: false when it ends.
  bool Pause(int ms);
  // Waits until `until` holds, the demo ends or `ms` pass: whether it holds.
  bool PauseUntil(const std::function<bool()>& until, int ms);

  PluggedPorts& ports_;
  const PortsInUse& inUse_;
  LineClock& clock_;
  const int gapMs_;
  const double timeScale_;
  std::vector<std::unique_ptr<SimHost>> sims_;
  std::atomic<bool> ending_{false};
  std::thread plan_;
};
