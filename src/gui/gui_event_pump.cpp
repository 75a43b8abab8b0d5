#include "gui_event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// Longest turn of the nested loop: the caller checks its own time and the
// line again after each turn.
constexpr uint32_t kLongestTurnMs = 100;

}  // namespace

void PumpWindowEvents(uint32_t remainingMs) {
  if (!QCoreApplication::instance()) return;
  const uint32_t turnMs = remainingMs < kLongestTurnMs ? remainingMs : kLongestTurnMs;
  if (turnMs == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(turnMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}
