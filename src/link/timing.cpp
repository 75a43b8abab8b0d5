#include "timing.h"

#include <ctime>
#include <utility>

namespace {

constexpr uint32_t kPumpThresholdMs = 170;

// Each thread has its own pump: a run on a thread of its own processes its
// own front end's events, never another run's.
EventPumpHook& pumpHook() {
  thread_local EventPumpHook hook;
  return hook;
}

void sleepMs(uint32_t ms) {
  struct timespec t {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

}  // namespace

EventPumpHook DSSetEventPump(EventPumpHook hook) { return std::exchange(pumpHook(), std::move(hook)); }

uint32_t DSMilliseconds() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  uint64_t ms = static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

bool DSHasEventPump() { return static_cast<bool>(pumpHook()); }

void DSRunEventPump(uint32_t ms) {
  if (!pumpHook()) {
    sleepMs(ms);
    return;
  }
  uint32_t start = DSMilliseconds();
  for (;;) {
    uint32_t elapsed = DSMilliseconds() - start;
    if (elapsed >= ms) return;
    uint32_t remaining = ms - elapsed;
    pumpHook()(remaining);
    // A pump that returns at once must not turn the pause into a busy loop.
    elapsed = DSMilliseconds() - start;
    if (elapsed < ms) sleepMs(ms - elapsed < 5 ? ms - elapsed : 5);
  }
}

void DSProcessPendingEvents() {
  if (pumpHook()) pumpHook()(0);
}

void DSPause(uint32_t ms) {
  if (ms < kPumpThresholdMs) {
    sleepMs(ms);
    return;
  }
  DSRunEventPump(ms);
}

int DSTimeZoneOffset() {
  time_t now = time(nullptr);
  struct tm utc {};
  gmtime_r(&now, &utc);
  utc.tm_isdst = 0;  // read the UTC broken-down time as local standard time
  time_t asLocalStandard = mktime(&utc);
  struct tm local {};
  localtime_r(&now, &local);
  int offset = static_cast<int>(now - asLocalStandard);
  if (local.tm_isdst > 0) offset += 3600;
  return offset;
}
