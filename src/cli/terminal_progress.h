// A one-line progress bar for long operations on a terminal.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "minutes_seconds.h"

class TerminalProgress {
 public:
  // Draws on `out` only when `enabled` (a terminal, no --json).
  TerminalProgress(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
  ~TerminalProgress() { End(); }

  // One report of the loader's hook: kind 'X' erasing, 'W' writing.
  void Show(uint32_t total, uint32_t done, char kind);
  // A position of 0 to 100 after `elapsedMs`, with the time left estimated
  // from the pace so far.
  void ShowPosition(int percent, uint32_t elapsedMs);
  // Ends the bar's line, if one was drawn.
  void End();

 private:
  void Draw(const std::string& label, int percent, const std::string& tail);

  std::ostream& out_;
  bool enabled_;
  bool drawn_ = false;
  int lastPercent_ = -1;
  char lastKind_ = 0;
  uint32_t lastSecond_ = UINT32_MAX;
};


// The time left at the pace so far: `percent` (1 to 99) took `elapsedMs`.
uint32_t TimeLeftMs(uint32_t elapsedMs, int percent);
