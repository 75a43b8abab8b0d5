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

// Closing the last window posts a quit event; the pump's turns must deliver
// it, not drop it, or the program goes on without a window. A request waits
// in turns of 10 ms; the event comes at any moment of a turn.
TEST_F(MainWindowTest, AQuitPostedDuringAWaitReachesTheApplication) {
  struct QuitCounter : QObject {
    int quits = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() != QEvent::Quit) return false;
      ++quits;
      return true;  // the suite's application goes on
    }
  } counter;
  QCoreApplication::instance()->installEventFilter(&counter);
  for (int postedAtMs = 0; postedAtMs < 20; ++postedAtMs) {
    SCOPED_TRACE(postedAtMs);
    counter.quits = 0;
    QTimer::singleShot(postedAtMs, Qt::PreciseTimer, [] {
      QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    });
    for (int turn = 0; turn < 10; ++turn) PumpWindowEvents(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.quits, 1);
  }
  QCoreApplication::instance()->removeEventFilter(&counter);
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
