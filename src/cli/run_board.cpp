/*
 * Keeps a block of port lines as the last thing on a terminal. Public methods take the mutex, then
 * erase the block, print whatever is to stay, and draw the block again below it. Text, Erase and
 * Draw rely on that lock being held and must not take it themselves, since the mutex isn't
 * recursive.
 */
#include "run_board.h"

#include "console_observer.h"
#include "terminal_progress.h"

namespace {

// ANSI: the cursor one line up, and the line cleared.
constexpr const char* kLineUp = "\x1b[A";
constexpr const char* kClearLine = "\r\x1b[K";

}  // namespace

size_t RunBoard::Add(const std::string& port) {
  std::lock_guard<std::mutex> lock(mu_);
  const size_t index = nextLine_++;
  lines_[index] = {port, "", "", "waiting", 0, 0};
  if (terminal_) {
    Erase();
    Draw();
  }
  return index;
}

void RunBoard::Update(size_t index, const ConsoleObserver& run) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto found = lines_.find(index);
  // Numbers aren't reused, so a late report for a retired line finds nothing rather than another
  // run's line.
  if (found == lines_.end()) return;
  Line& line = found->second;
  line.instrument = run.instrument();
  line.serialNumber = run.serialNumber();
  // Compared before the phase is overwritten below; an empty status keeps the previous phase.
  const bool newPhase = !run.status().empty() && run.status() != line.phase;
  if (!run.status().empty()) line.phase = run.status();
  line.percent = run.progress();
  line.elapsedMs = run.elapsedMs();
  if (terminal_) {
    Erase();
    Draw();
  } else if (newPhase) {
    out_ << Text(line) << '\n' << std::flush;
  }
}

void RunBoard::Retire(size_t index, const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (lines_.erase(index) == 0) return;
  if (terminal_) Erase();
  out_ << text << '\n';
  if (terminal_) Draw();
  out_ << std::flush;
}

void RunBoard::Say(const std::string& title, const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (terminal_) Erase();
  out_ << title << ": " << text << '\n';
  if (terminal_) Draw();
  out_ << std::flush;
}

void RunBoard::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  // Forgetting the drawn lines is what leaves them on the terminal: a later Erase has nothing to
  // go back over.
  drawn_ = 0;
}

std::string RunBoard::Text(const Line& line) const {
  std::string text = line.port + ":";
  if (!line.instrument.empty()) text += " " + line.instrument;
  if (!line.serialNumber.empty()) text += " " + line.serialNumber;
  text += " | " + line.phase;
  if (terminal_) {
    text += " | " + std::to_string(line.percent) + "%";
    // At 0 there is no pace to estimate from, and at 100 nothing is left.
    if (line.percent > 0 && line.percent < 100) {
      text += ", about " + MinutesSeconds(TimeLeftMs(line.elapsedMs, line.percent)) + " left";
    }
  }
  return text;
}

void RunBoard::Erase() {
  // Each drawn line ends with a newline, so the cursor rests below the block; with three lines
  // drawn, three steps up end on the first, and drawn_ is back at zero for Draw.
  for (; drawn_ > 0; --drawn_) out_ << kLineUp << kClearLine;
}

void RunBoard::Draw() {
  for (const auto& [index, line] : lines_) {
    out_ << kClearLine << Text(line) << '\n';
    ++drawn_;
  }
  out_ << std::flush;
}
