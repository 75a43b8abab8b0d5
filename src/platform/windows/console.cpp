#include "console.h"

#include <atomic>
#include <windows.h>

namespace {

// Read by the runs of several threads; written on the console's own thread.
std::atomic<int> gInterrupts{0};
std::atomic<bool> gSecondPressEnds{false};

BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // FALSE hands a second press to the next handler: the system's, which ends
  // the program.
  return gInterrupts.fetch_add(1) > 0 && gSecondPressEnds.load() ? FALSE : TRUE;
}

}  // namespace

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
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

ConsoleInterrupts::~ConsoleInterrupts() { SetConsoleCtrlHandler(onConsoleControl, FALSE); }

int ConsoleInterrupts::Count() { return gInterrupts.load(); }
