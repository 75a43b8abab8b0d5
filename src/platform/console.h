// The console a command-line run talks to: whether its error stream is a
// terminal (progress bars and redrawn boards only go to one), and Ctrl-C.
#pragma once

// Whether the program's standard error is a terminal.
bool StandardErrorIsTerminal();

// Counts the Ctrl-C presses while an object lives, instead of ending the
// program; the handler found is put back at the end. One lives at a time.
class ConsoleInterrupts {
 public:
  // With `secondPressEnds`, a second press ends the program as Ctrl-C does
  // by default: for a run that stops only at its next step.
  explicit ConsoleInterrupts(bool secondPressEnds = false);
  ~ConsoleInterrupts();
  ConsoleInterrupts(const ConsoleInterrupts&) = delete;
  ConsoleInterrupts& operator=(const ConsoleInterrupts&) = delete;

  // The presses since the object was made.
  static int Count();

 private:
  void (*previous_)(int) = nullptr;
};

// Has the console take the program's output as UTF-8 while an object lives,
// and gives it back its own code page when the object goes or a Ctrl-C ends
// the program first: the console outlives the program, and the programs run
// in it after this one expect its code page. POSIX terminals take the bytes
// as they are, so there it does nothing. One lives at a time.
class ConsoleUtf8Output {
 public:
  ConsoleUtf8Output();
  ~ConsoleUtf8Output();
  ConsoleUtf8Output(const ConsoleUtf8Output&) = delete;
  ConsoleUtf8Output& operator=(const ConsoleUtf8Output&) = delete;
};
