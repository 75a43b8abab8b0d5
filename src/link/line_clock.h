// The clock a serial link keeps its time by: milliseconds for its time-outs,
// sleeps for the slices of its waits, and the pauses the protocols ask for.
// Production runs on the monotonic clock; tests give a link a virtual clock
// (see virtual_clock.h) so that time-outs cost no wall time.
#pragma once

#include <cstdint>

class LineClock {
 public:
  virtual ~LineClock() = default;

  // Milliseconds, truncated to 32 bits; intervals are taken by unsigned
  // subtraction.
  virtual uint32_t Milliseconds() = 0;
  // A plain sleep of `ms`: the slices of a wait.
  virtual void Sleep(uint32_t ms) = 0;
  // A pause an operation asks for. Below 170 ms a plain sleep; from 170 ms
  // on the calling thread's event pump runs for the time (a plain sleep when
  // none is installed). A test clock may record or shorten pauses here.
  virtual void Pause(uint32_t ms);
};

// The monotonic clock of the system, shared by every thread.
LineClock& SystemClock();
