/*
 * Reads and waits out milliseconds independently of wall clock changes.
 */
#include "monotonic_clock.h"

#include <ctime>

uint64_t MonotonicMilliseconds() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

void SleepMilliseconds(uint32_t ms) {
  struct timespec t {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupting signal leaves the remaining time in t, which the next round sleeps.
  while (nanosleep(&t, &t) != 0) {
  }
}
