/*
 * Plays the part of the updater's window on a text stream. RunTimers drives the application, whose
 * work calls back here to set labels, move the progress bar, show boxes and switch timers. Ctrl-C
 * takes a longer path: the signal handler only counts the press, and ProcessInterrupts, reached
 * through RepaintAndProcess, later passes it to the application as a request to close. The
 * application then decides, and ShowCloseGuard gives it the user's answer.
 */
#include "console_window.h"

#include "timing.h"
#include "updater_app.h"

namespace {

// A second Ctrl-C within this time of the close guard ends the run.
constexpr uint32_t kSecondInterruptMs = 3000;
// Without a terminal, progress is a line every this many percent.
constexpr int kPlainProgressStep = 10;

// The handler can interrupt the program at any instruction, so it touches only this counter, of a
// type that is written in one piece; printing or locking there could corrupt or hang the run.
volatile std::sig_atomic_t gInterrupts = 0;

void onInterrupt(int) { gInterrupts = gInterrupts + 1; }

const char* kindName(MessageKind kind) {
  switch (kind) {
    case MessageKind::kWarning: return "warning";
    case MessageKind::kError: return "error";
    case MessageKind::kInformation: return "information";
    case MessageKind::kQuestion: return "question";
    case MessageKind::kNone: break;
  }
  return "none";
}

}  // namespace

// The count is cleared before the handler goes in, so a press arriving straight afterwards is
// kept. A window compares this count with the presses it has taken, so clearing it in mid-run
// would hide new presses until the count caught up.
ConsoleInterrupts::ConsoleInterrupts() {
  gInterrupts = 0;
  previous_ = std::signal(SIGINT, onInterrupt);
}

ConsoleInterrupts::~ConsoleInterrupts() { std::signal(SIGINT, previous_); }

int ConsoleInterrupts::Count() { return gInterrupts; }

ConsoleWindow::ConsoleWindow(std::ostream& err, bool terminal, bool answerYes)
    : err_(err), terminal_(terminal), answerYes_(answerYes), bar_(err, terminal), started_(DSMilliseconds()) {}

void ConsoleWindow::Say(const std::string& title, const std::string& text) {
  bar_.End();
  err_ << title << ": " << text << '\n' << std::flush;
}

void ConsoleWindow::SetLabel(WindowLabel label, const std::string& text) {
  if (label == WindowLabel::newSNstr) {
    newSerialNumber_ = text;
    return;
  }
  if (label != WindowLabel::statusText) return;
  status_ = text;
  // Text set while the label is hidden is only stored; ShowControl prints it once the label
  // becomes visible.
  if (statusShown_ && !text.empty()) Say("Status", text);
}

void ConsoleWindow::ShowControl(WindowControl control, bool visible) {
  if (control != WindowControl::statusText) return;
  if (visible && !statusShown_ && !status_.empty()) Say("Status", status_);
  statusShown_ = visible;
}

void ConsoleWindow::CheckMenuItem(WindowMenuItem item, bool checked) {
  if (checked) {
    checked_.insert(item);
  } else {
    checked_.erase(item);
  }
}

void ConsoleWindow::SetProgress(int position) {
  if (position == 0 && progress_ != 0) started_ = DSMilliseconds();
  // The first move away from zero restarts the clock, so time spent before the work began doesn't
  // inflate the estimate of time left.
  if (progress_ == 0 && position > 0 && lastPlainProgress_ < 0) started_ = DSMilliseconds();
  progress_ = position;
  if (terminal_) {
    bar_.ShowPosition(position, DSMilliseconds() - started_);
    return;
  }
  // Integer division rounds down to a step: 47 gives 40. A jump from 18 to 47 therefore prints 40%
  // alone, and positions below 10 print nothing.
  const int step = position / kPlainProgressStep * kPlainProgressStep;
  if (step > lastPlainProgress_ && step > 0) {
    lastPlainProgress_ = step;
    const uint32_t elapsed = DSMilliseconds() - started_;
    err_ << "Progress: " << step << "% (" << MinutesSeconds(elapsed) << " elapsed";
    if (step < 100) {
      err_ << ", about " << MinutesSeconds(TimeLeftMs(elapsed, step)) << " left";
    }
    err_ << ")\n" << std::flush;
  }
  // Back at zero, the next pass may print its 10% line again.
  if (position == 0) lastPlainProgress_ = -1;
}

void ConsoleWindow::EnableTimer(WindowTimer timer, bool enabled) {
  if (enabled) {
    timers_.insert(timer);
  } else {
    timers_.erase(timer);
  }
}

// One timer fires per pass, then the search starts again from the shortest interval, so a handler
// that enables a shorter timer sees it run next. The intervals aren't waited for here, and a timer
// stays enabled until EnableTimer removes it.
void ConsoleWindow::RunTimers() {
  // The shorter intervals (100 ms) fire before the longer ones (500 ms).
  static constexpr WindowTimer kByInterval[] = {WindowTimer::timerConstructorErrors, WindowTimer::timerStart,
                                                WindowTimer::timerEraseWarn, WindowTimer::tWebCheck};
  while (!closed_ && !timers_.empty() && app_) {
    for (WindowTimer timer : kByInterval) {
      if (!timers_.count(timer)) continue;
      app_->OnTimer(timer);
      break;
    }
  }
}

void ConsoleWindow::ProcessInterrupts() {
  while (interruptsTaken_ < ConsoleInterrupts::Count()) {
    // Counted before the call: if ConfirmClose leads back here through RepaintAndProcess, the same
    // press isn't handled twice.
    ++interruptsTaken_;
    if (app_) app_->ConfirmClose();
  }
}

void ConsoleWindow::ShowMessage(const std::string& text, const std::string& title, MessageKind kind) {
  boxes_.push_back({title, kindName(kind), text});
  Say(title, text);
}

AskAnswer ConsoleWindow::Ask(const std::string& text, const std::string& title) {
  boxes_.push_back({title, "ask", text});
  Say(title, text);
  err_ << (answerYes_ ? "(answered OK: --yes)\n" : "(answered Cancel: give --yes to answer OK)\n") << std::flush;
  return answerYes_ ? AskAnswer::kOk : AskAnswer::kCancel;
}

bool ConsoleWindow::ShowCloseGuard(const std::string& text, const std::string& title) {
  const uint32_t now = DSMilliseconds();
  // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967000 to 200 is
  // 496 ms, still a second press. At exactly 3000 ms the guard is shown afresh.
  const bool second = guardShown_ && now - lastGuardMs_ < kSecondInterruptMs;
  guardShown_ = true;
  lastGuardMs_ = now;
  if (second) {
    Say("orvabsl-cli", "a second Ctrl-C: the update stops at its next step and releases the port.");
    return false;
  }
  boxes_.push_back({title, "guard", text});
  Say(title, text);
  err_ << "(the update goes on; press Ctrl-C again within 3 seconds to stop it at its next step)\n" << std::flush;
  return true;
}
