// The system's clock with the operations' pauses recorded and shortened: a
// test sees each pause a run asks for without waiting it out. Answer
// time-outs and the slices of waits are not pauses and keep their time.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "line_clock.h"

class RecordingClock : public LineClock {
 public:
  // Each pause takes 1/`divisor` of its time; 0: pauses return at once.
  explicit RecordingClock(uint32_t divisor = 0) : divisor_(divisor) {}

  uint32_t Milliseconds() override { return SystemClock().Milliseconds(); }
  void Sleep(uint32_t ms) override { SystemClock().Sleep(ms); }
  void Pause(uint32_t ms) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pauses_.push_back(ms);
    }
    if (divisor_ != 0) LineClock::Pause(ms / divisor_);
  }

  std::vector<uint32_t> pauses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pauses_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    pauses_.clear();
  }

 private:
  const uint32_t divisor_;
  mutable std::mutex mutex_;
  std::vector<uint32_t> pauses_;
};
