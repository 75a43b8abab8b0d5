/*
 * Counts Ctrl-C presses in an atomic that the signal handler raises and Count reads, while an
 * object keeps the handler installed.
 */
#include "console.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

// Read by the runs of several threads; written by the signal handler.
std::atomic<int> gInterrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the Ctrl-C count is kept by a signal handler");
std::atomic<bool> gSecondPressEnds{false};

void onInterrupt(int signal) {
  // fetch_add returns the count before this press: 0 at the first, 1 at the second, which may then
  // end the program.
  if (gInterrupts.fetch_add(1) > 0 && gSecondPressEnds.load()) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

ConsoleInterrupts::ConsoleInterrupts(bool secondPressEnds) {
  // Zeroed before the handler goes in, so no early press is wiped out.
  gInterrupts.store(0);
  gSecondPressEnds.store(secondPressEnds);
  previous_ = std::signal(SIGINT, onInterrupt);
}

ConsoleInterrupts::~ConsoleInterrupts() { std::signal(SIGINT, previous_); }

int ConsoleInterrupts::Count() { return gInterrupts.load(); }

ConsoleUtf8Output::ConsoleUtf8Output() = default;

ConsoleUtf8Output::~ConsoleUtf8Output() = default;
