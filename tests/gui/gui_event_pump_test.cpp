// The window's event pump: pauses and waits of the serial link run the
// window's events, for any time left, and the window puts back the pump it
// found when it goes.
#include <QTimer>

#include "gui_event_pump.h"
#include "main_window_fixture.h"

TEST_F(MainWindowTest, LongPauseRunsTheWindowsEventsMeanwhile) {
  Open({"-rep"});
  int fired = 0;
  uint32_t firedAfterMs = 0;
  const uint32_t start = DSMilliseconds();
  QTimer::singleShot(30, [&] {
    ++fired;
    firedAfterMs = DSMilliseconds() - start;
  });
  DSPause(300);
  const uint32_t pausedMs = DSMilliseconds() - start;
  EXPECT_EQ(fired, 1);
  EXPECT_LT(firedAfterMs, 200u);
  EXPECT_GE(pausedMs, 300u);
}

TEST_F(MainWindowTest, PumpTakesAnyRemainingTimeAndReturnsInIt) {
#ifdef _WIN32
  GTEST_SKIP() << "wine's timers overrun a turn by tens of milliseconds on a loaded machine; "
                  "the bound is checked in the Linux builds";
#endif
  struct Case {
    uint32_t remainingMs;
    uint32_t longestMs;
  };
  // A waiting event runs even with no time left; a long remainder is taken
  // in turns, so the caller looks at its line again soon.
  for (const Case c : {Case{0, 50}, Case{1, 50}, Case{7, 60}, Case{5000, 250}}) {
    SCOPED_TRACE(c.remainingMs);
    int ran = 0;
    QTimer::singleShot(0, [&] { ++ran; });
    const uint32_t start = DSMilliseconds();
    PumpWindowEvents(c.remainingMs);
    EXPECT_EQ(ran, 1);
    EXPECT_LE(DSMilliseconds() - start, c.longestMs);
  }
}

TEST_F(MainWindowTest, WindowPutsBackThePumpItFound) {
  int calls = 0;
  const EventPumpHook before = DSSetEventPump([&calls](uint32_t) { ++calls; });
  Open({"-rep"});
  frm.reset();
  DSPause(200);
  EXPECT_GT(calls, 0);
  DSSetEventPump(before);
}
