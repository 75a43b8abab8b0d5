// A one-line progress bar for long loader operations on a terminal.
#pragma once

#include <cstdint>
#include <ostream>

class TerminalProgress {
 public:
  // Draws on `out` only when `enabled` (a terminal, no --json).
  TerminalProgress(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
  ~TerminalProgress() { End(); }

  // One report of the loader's hook: kind 'X' erasing, 'W' writing.
  void Show(uint32_t total, uint32_t done, char kind);
  // Ends the bar's line, if one was drawn.
  void End();

 private:
  std::ostream& out_;
  bool enabled_;
  bool drawn_ = false;
  int lastPercent_ = -1;
  char lastKind_ = 0;
};
