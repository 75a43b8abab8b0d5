// A clock that moves only when its owner waits: every sleep and pause adds
// its milliseconds at once. A link on a memory line keeps time by it, so the
// peer at the line's other end sees the time pass that the host waited, and
// an answer time-out of 20 s costs no wall time.
#pragma once

#include <atomic>
#include <cstdint>

#include "line_clock.h"

class VirtualClock : public LineClock {
 public:
  uint32_t Milliseconds() override { return static_cast<uint32_t>(now_.load()); }
  void Sleep(uint32_t ms) override { now_ += ms; }
  // The time in full.
  uint64_t Now() const { return now_.load(); }

 private:
  std::atomic<uint64_t> now_{0};
};
