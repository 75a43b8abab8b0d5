#include "gui_event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// Longest turn of the pump: the caller checks its own time and the line
// again after each turn.
constexpr uint32_t kLongestTurnMs = 100;

}  // namespace

void PumpWindowEvents(uint32_t remainingMs) {
  if (!QCoreApplication::instance()) return;
  const uint32_t turnMs = remainingMs < kLongestTurnMs ? remainingMs : kLongestTurnMs;
  if (turnMs == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // Waits for events in the thread's own dispatcher, not in an event loop of
  // its own: every new event loop drops the quit event that closing the last
  // window posts, and with a turn every few milliseconds the program would
  // never end after its window closed during a wait.
  bool turnOver = false;
  QTimer turn;
  turn.setSingleShot(true);
  turn.setTimerType(Qt::PreciseTimer);
  // The dispatcher is told to return once the turn is over: a timer's event
  // alone does not end its wait on every system.
  QObject::connect(&turn, &QTimer::timeout, [&turnOver] {
    turnOver = true;
    QAbstractEventDispatcher::instance()->interrupt();
  });
  turn.start(static_cast<int>(turnMs));
  while (!turnOver) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
