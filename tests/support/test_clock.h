// Clocks that record each pause a run asks for, so that a test sees the
// pauses without waiting them out: the system's clock with the pauses
// shortened (answer time-outs and the slices of waits are not pauses and
// keep their time), and a virtual clock on which every pause, time-out and
// wait passes at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "line_clock.h"
#include "virtual_clock.h"

// The pauses asked for, in order.
class PauseRecord {
 public:
  std::vector<uint32_t> pauses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pauses_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    pauses_.clear();
  }

 protected:
  void note(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    pauses_.push_back(ms);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<uint32_t> pauses_;
};

class RecordingClock : public LineClock, public PauseRecord {
 public:
  // Each pause takes 1/`divisor` of its time; 0: pauses return at once.
  explicit RecordingClock(uint32_t divisor = 0) : divisor_(divisor) {}

  uint32_t Milliseconds() override { return SystemClock().Milliseconds(); }
  void Sleep(uint32_t ms) override { SystemClock().Sleep(ms); }
  void Pause(uint32_t ms) override {
    note(ms);
    if (divisor_ != 0) LineClock::Pause(ms / divisor_);
  }

 private:
  const uint32_t divisor_;
};

class RecordingVirtualClock : public VirtualClock, public PauseRecord {
 public:
  void Pause(uint32_t ms) override {
    note(ms);
    VirtualClock::Pause(ms);
  }
};
