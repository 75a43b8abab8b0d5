/*
 * Redraws one console line in place: each drawing starts with a carriage return and ends without a
 * line feed, so the next one overwrites it. What was last drawn is remembered so that a repeated
 * report draws nothing, and End closes the line and resets the remembered percentage and second.
 */
#include "terminal_progress.h"

namespace {
constexpr int kBarWidth = 40;
}  // namespace

// The product is taken in 64 bits because it can pass 32: 30000 ms at 25 percent gives 30000 * 75
// / 25 = 90000 ms left.
uint32_t TimeLeftMs(uint32_t elapsedMs, int percent) {
  if (percent <= 0) return 0;
  return static_cast<uint32_t>(uint64_t{elapsedMs} * static_cast<uint64_t>(100 - percent) /
                               static_cast<uint64_t>(percent));
}

void TerminalProgress::Draw(const std::string& label, int percent, const std::string& tail) {
  const int filled = percent * kBarWidth / 100;
  out_ << '\r' << label << '[' << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(kBarWidth - filled), ' ') << "] " << percent << "%" << tail << "  "
       << std::flush;
  drawn_ = true;
}

void TerminalProgress::Show(uint32_t total, uint32_t done, char kind) {
  if (!enabled_) return;
  // A total of 0 counts as finished, which avoids the division; adding 0.5 rounds, so 2 of 3 shows
  // 67.
  const int percent = total == 0 ? 100 : static_cast<int>(100.0 * done / total + 0.5);
  if (percent == lastPercent_ && kind == lastKind_) return;
  lastPercent_ = percent;
  lastKind_ = kind;
  Draw(kind == 'X' ? "Erasing " : "Writing ", percent, "");
}

void TerminalProgress::ShowPosition(int percent, uint32_t elapsedMs) {
  if (!enabled_) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  const uint32_t second = elapsedMs / 1000;
  if (percent == lastPercent_ && second == lastSecond_) return;
  lastPercent_ = percent;
  lastSecond_ = second;
  std::string tail = "  " + MinutesSeconds(elapsedMs) + " elapsed";
  if (percent > 0 && percent < 100) tail += ", about " + MinutesSeconds(TimeLeftMs(elapsedMs, percent)) + " left";
  Draw("", percent, tail);
}

void TerminalProgress::End() {
  if (drawn_) out_ << '\n' << std::flush;
  drawn_ = false;
  lastPercent_ = -1;
  lastSecond_ = UINT32_MAX;
}
