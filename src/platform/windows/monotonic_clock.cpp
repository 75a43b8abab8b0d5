/*
 * Gives milliseconds from the performance counter, whose rate is read on the first call and then
 * kept, and a plain blocking sleep.
 */
#include "monotonic_clock.h"

#include <windows.h>

namespace {

uint64_t countsPerSecond() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return static_cast<uint64_t>(frequency.QuadPart);
}

}  // namespace

uint64_t MonotonicMilliseconds() {
  // The rate is fixed while the system runs, so one query serves the whole program.
  static const uint64_t perSecond = countsPerSecond();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const uint64_t counts = static_cast<uint64_t>(now.QuadPart);
  // Whole seconds first, so that the product cannot overflow.
  return counts / perSecond * 1000u + counts % perSecond * 1000u / perSecond;
}

void SleepMilliseconds(uint32_t ms) { Sleep(ms); }
