#include "timing.h"

#include <ctime>
#include <mutex>
#include <utility>

#include "local_time.h"
#include "monotonic_clock.h"

namespace {

constexpr uint32_t kPumpThresholdMs = 170;
// Longest sleep between two calls of a pump that returned early.
constexpr uint32_t kPumpRestMs = 5;

// Each thread has its own pump: a run on a thread of its own processes its
// own front end's events, never another run's.
EventPumpHook& pumpHook() {
  thread_local EventPumpHook hook;
  return hook;
}

class MonotonicClock : public LineClock {
 public:
  uint32_t Milliseconds() override { return static_cast<uint32_t>(MonotonicMilliseconds()); }
  void Sleep(uint32_t ms) override { SleepMilliseconds(ms); }
};

}  // namespace

void LineClock::Pause(uint32_t ms) {
  if (ms < kPumpThresholdMs) {
    Sleep(ms);
    return;
  }
  DSRunEventPump(*this, ms);
}

LineClock& SystemClock() {
  static MonotonicClock clock;
  return clock;
}

EventPumpHook DSSetEventPump(EventPumpHook hook) { return std::exchange(pumpHook(), std::move(hook)); }

uint32_t DSMilliseconds() { return SystemClock().Milliseconds(); }

bool DSHasEventPump() { return static_cast<bool>(pumpHook()); }

void DSRunEventPump(LineClock& clock, uint32_t ms) {
  if (!pumpHook()) {
    clock.Sleep(ms);
    return;
  }
  const uint32_t start = clock.Milliseconds();
  for (;;) {
    uint32_t elapsed = clock.Milliseconds() - start;
    if (elapsed >= ms) return;
    pumpHook()(ms - elapsed);
    // A pump that returns at once must not turn the pause into a busy loop.
    elapsed = clock.Milliseconds() - start;
    if (elapsed < ms) clock.Sleep(ms - elapsed < kPumpRestMs ? ms - elapsed : kPumpRestMs);
  }
}

void DSProcessPendingEvents() {
  if (pumpHook()) pumpHook()(0);
}

void DSPause(uint32_t ms) { SystemClock().Pause(ms); }

int DSTimeZoneOffset() {
  // mktime reads the time zone afresh each call, under the C library's own
  // lock, which the thread checker cannot see: runs on several ports set
  // their instruments' clocks at once, so they take turns here.
  static std::mutex zoneReads;
  const std::lock_guard<std::mutex> turn(zoneReads);
  time_t now = time(nullptr);
  struct tm utc {};
  UtcTimeOf(now, &utc);
  utc.tm_isdst = 0;  // read the UTC broken-down time as local standard time
  time_t asLocalStandard = mktime(&utc);
  struct tm local {};
  LocalTimeOf(now, &local);
  int offset = static_cast<int>(now - asLocalStandard);
  if (local.tm_isdst > 0) offset += 3600;
  return offset;
}
