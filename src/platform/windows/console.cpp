#include "console.h"

#include <atomic>

#include "console_control.h"

namespace {

// Read by the runs of several threads; written on the console's own thread.
std::atomic<int> gInterrupts{0};
std::atomic<bool> gCounting{false};
std::atomic<bool> gSecondPressEnds{false};
// The console's output code page before the program set UTF-8; 0 while the
// program has set none.
std::atomic<UINT> gSavedCodePage{0};

void restoreCodePage() {
  if (const UINT saved = gSavedCodePage.exchange(0); saved != 0) SetConsoleOutputCP(saved);
}

}  // namespace

// Registered by each object that needs it, so it may run twice for one event:
// every step is one that may.
BOOL WINAPI OnConsoleControl(DWORD event) {
  const bool press = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (press && gCounting.load()) {
    const bool ends = gInterrupts.fetch_add(1) > 0 && gSecondPressEnds.load();
    if (!ends) return TRUE;
  }
  // The next handler is the system's, which ends the program.
  restoreCodePage();
  return FALSE;
}

bool StandardErrorIsTerminal() {
  // A console draws the progress bar only in its virtual-terminal mode
  // (escape sequences); output to a file or a pipe gets plain lines.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
         SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

ConsoleInterrupts::ConsoleInterrupts(bool secondPressEnds) {
  gInterrupts.store(0);
  gSecondPressEnds.store(secondPressEnds);
  gCounting.store(true);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

ConsoleInterrupts::~ConsoleInterrupts() {
  gCounting.store(false);
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

int ConsoleInterrupts::Count() { return gInterrupts.load(); }

ConsoleUtf8Output::ConsoleUtf8Output() {
  // 0 without a console: output to a file or a pipe is bytes as they are.
  const UINT current = GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) gSavedCodePage.store(current);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

ConsoleUtf8Output::~ConsoleUtf8Output() {
  restoreCodePage();
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}
