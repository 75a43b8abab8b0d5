// The virtual instrument on a pseudo-terminal, running on a thread of its
// own. Tests start it in-process; the orva-sim program wraps it.
//
//   OrvaSim sim(options);
//   if (sim.Start() < 0) ...;          // sim.SlavePath() is the port to open
//   sim.WaitFor([](const SimSnapshot& s) { return s.mode == "firmware"; }, 2000);
//   sim.Stop();
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim_host.h"
#include "sim_instrument.h"
#include "sim_line.h"
#include "sim_options.h"
#include "sim_port.h"
#include "sim_state.h"

class OrvaSim : public SimHost {
 public:
  explicit OrvaSim(SimOptions options);
  ~OrvaSim() override;
  OrvaSim(const OrvaSim&) = delete;
  OrvaSim& operator=(const OrvaSim&) = delete;

  // Opens the port (and the link), writes the first state and starts the
  // thread. Returns 1, -EINVAL for unusable options (see CheckSimOptions),
  // -EEXIST when the link path is taken by something that is not a link,
  // or another negated errno (also when the state file cannot be written).
  int32_t Start() override;
  // Ends the thread, writes the state a last time, closes the port and
  // removes the link. Safe to call twice.
  void Stop();

  // The slave: an absolute path (/dev/pts/3) and the name under /dev (pts/3).
  const std::string& SlavePath() const { return slavePath_; }
  std::string SlaveName() const;

  std::string PortName() const override { return slavePath_; }
  std::string ListedName() const override { return SlaveName(); }
  SimSnapshot Snapshot() const override;
  std::string StateJson() const;
  // Waits until `until` holds for the state (checked at every change) or
  // `timeoutMs` passes; returns whether it held.
  bool WaitFor(const std::function<bool(const SimSnapshot&)>& until, uint32_t timeoutMs) const override;
  // Switches the instrument off and on.
  void PowerCycle() override;
  // Plugs the instrument in again after it hung up: a new port (SlavePath()
  // changes; the link, when there is one, is made again) and an instrument
  // that starts afresh from its flash. Returns 1, 0 when it was not
  // unplugged, or a negated errno.
  int32_t Replug() override;
  // Erases the information flash: the settings return to their factory
  // values while the firmware keeps running (done by the simulator's thread
  // before it takes the next byte).
  void EraseInformationFlash() override;

 private:
  void Run();
  uint64_t NowUs() const;
  uint64_t NowMs() const { return NowUs() / 1000; }
  void SleepUntilUs(uint64_t atUs) const;
  void Wake();
  void ProcessInput();
  void Transmit();
  void HangUp();
  // The thread's half of Replug.
  void PlugIn();
  // Makes the link to the slave: 1, or a negated errno.
  int32_t MakeLink();
  // Tells waiters about a change and rewrites the state file.
  void Publish();
  bool WriteStateFile(const std::string& json);
  void RemoveLink();

  SimOptions options_;
  std::chrono::steady_clock::time_point start_;
  SimPort port_;
  std::string slavePath_;
  bool linkMade_ = false;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> powerCycle_{false};
  std::atomic<bool> eraseInformation_{false};
  std::atomic<bool> replug_{false};
  int32_t replugResult_ = 0;  // guarded by mu_

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::unique_ptr<SimInstrument> instrument_;  // guarded by mu_

  // Used by the thread only.
  bool hungUp_ = true;
  SimLineModel line_;
  bool stateDirty_ = false;
  std::chrono::steady_clock::time_point lastStateWrite_;
};
