/*
 * Writes the status, progress, messages and questions of an update run to an error stream, and
 * settles what Ctrl-C does to the run. Messages and questions are also kept in a list of boxes,
 * and a watcher, if set, is called after each change of status, instrument or progress. BeginRun
 * arms the close guard: from then on a first press only warns, and a second within the time limit
 * marks the run as stopped. Runs side by side share one guard, which decides each press once for
 * all of them.
 */
#include "console_observer.h"

#include "timing.h"
#include "updater_notices.h"

namespace {

// A second Ctrl-C within this time of the close guard ends the run.
constexpr uint32_t kSecondInterruptMs = 3000;
// Without a terminal, progress is a line every this many percent.
constexpr int kPlainProgressStep = 10;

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

ConsoleObserver::ConsoleObserver(std::ostream& err, bool terminal, bool answerYes)
    : err_(err), terminal_(terminal), answerYes_(answerYes), bar_(err, terminal), started_(DSMilliseconds()) {}

// Until this is called a Ctrl-C stops at once; the caption and name are stored for the guard's
// text.
void ConsoleObserver::BeginRun(const std::string& caption, const std::string& instrumentName) {
  caption_ = caption;
  instrumentName_ = instrumentName;
  running_ = true;
}

void ConsoleObserver::Say(const std::string& title, const std::string& text) {
  bar_.End();
  err_ << title << ": " << text << '\n' << std::flush;
}

// An empty text prints nothing but is still stored and passed to the watcher.
void ConsoleObserver::Status(const std::string& text) {
  status_ = text;
  if (!text.empty()) Say("Status", text);
  if (watch_) watch_(*this);
}

void ConsoleObserver::Found(const InstrumentIdentity& identity, const std::string& serialNumber) {
  instrument_ = identity.name;
  serialNumber_ = serialNumber;
  if (watch_) watch_(*this);
}

void ConsoleObserver::Progress(int32_t position) {
  // The clock restarts when the position returns to 0, and again when it first leaves 0, so that
  // waiting at 0 doesn't spoil the estimate of the time left. Both tests need the previous
  // position, so progress_ is set after them.
  if (position == 0 && progress_ != 0) started_ = DSMilliseconds();
  if (progress_ == 0 && position > 0 && lastPlainProgress_ < 0) started_ = DSMilliseconds();
  progress_ = position;
  if (watch_) watch_(*this);
  if (terminal_) {
    bar_.ShowPosition(position, DSMilliseconds() - started_);
    return;
  }
  // Integer division rounds down to a full step: 47 gives 40. A jump from 18 to 43 prints one
  // line, for 40%, and positions below 10 print none.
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
  // Back at 0 the steps are armed again, so a new pass prints its lines from 10% on.
  if (position == 0) lastPlainProgress_ = -1;
}

void ConsoleObserver::ProcessInterrupts() {
  while (interruptsTaken_ < ConsoleInterrupts::Count()) {
    // Counted before the guard is asked, because GuardRefuses passes this number on as the press
    // to decide. With 1 taken and 3 counted, presses 2 and 3 are handled in turn.
    ++interruptsTaken_;
    // During a run every press meets the guard (several runs decide each
    // press once, together); outside one it stops at once.
    if (!running_ || !GuardRefuses()) stopped_ = true;
  }
}

void ConsoleObserver::Tell(const std::string& text, const std::string& title, MessageKind kind) {
  boxes_.push_back({title, kindName(kind), text});
  Say(title, text);
}

// Never waits for input: the answer is fixed by answerYes_, and the line printed tells which one
// was given.
AskAnswer ConsoleObserver::Ask(const std::string& text, const std::string& title) {
  boxes_.push_back({title, "ask", text});
  Say(title, text);
  err_ << (answerYes_ ? "(answered OK: --yes)\n" : "(answered Cancel: give --yes to answer OK)\n") << std::flush;
  return answerYes_ ? AskAnswer::kOk : AskAnswer::kCancel;
}

uint32_t ConsoleObserver::elapsedMs() const { return DSMilliseconds() - started_; }

bool CloseGuardClock::SecondPress(uint32_t nowMs) {
  // The unsigned difference stays right when the millisecond counter wraps. Presses at 1000 and
  // 3500 are 2500 ms apart and count as a second press; at 1000 and 4000 the 3000 ms are too long,
  // and the later press opens a new window.
  const bool second = guardShown_ && nowMs - lastGuardMs_ < kSecondInterruptMs;
  guardShown_ = true;
  lastGuardMs_ = nowMs;
  return second;
}

// The first observer to bring a press decides it and the others get the stored answer; otherwise
// the same press from another run would pass for a second Ctrl-C. Once stopping, no later press is
// refused, and exchange lets the stop message out only once. The lock is held while say_ runs, so
// that function must not call back into this guard.
bool SharedCloseGuard::Decide(int press, const std::string& text, const std::string& title) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto known = decided_.find(press);
  if (known != decided_.end()) return known->second;
  const bool refused = !stopping_ && !clock_.SecondPress(DSMilliseconds());
  decided_[press] = refused;
  if (refused) {
    say_(title, text + "\n(the updates go on; press Ctrl-C again within 3 seconds to stop them at their next step)");
  } else if (!stopping_.exchange(true)) {
    say_("orvabsl-cli", "a second Ctrl-C: the updates stop at their next step and release their ports.");
  }
  return refused;
}

bool SharedCloseGuard::Decided(int press) {
  std::lock_guard<std::mutex> lock(mu_);
  return decided_.count(press) != 0;
}

// True means that the run goes on. With a shared guard the warning is printed by that guard, once,
// but each run still adds it to its own boxes.
bool ConsoleObserver::GuardRefuses() {
  const std::string text = CloseGuardText(caption_, instrumentName_);
  const std::string title = kCloseGuardTitle;
  if (sharedGuard_) {
    const bool refused = sharedGuard_->Decide(interruptsTaken_, text, title);
    if (refused) boxes_.push_back({title, "guard", text});
    return refused;
  }
  if (guardClock_.SecondPress(DSMilliseconds())) {
    Say("orvabsl-cli", "a second Ctrl-C: the update stops at its next step and releases the port.");
    return false;
  }
  boxes_.push_back({title, "guard", text});
  Say(title, text);
  err_ << "(the update goes on; press Ctrl-C again within 3 seconds to stop it at its next step)\n" << std::flush;
  return true;
}
