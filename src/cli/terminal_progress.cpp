#include "terminal_progress.h"

#include <string>

namespace {
constexpr int kBarWidth = 40;
}  // namespace

void TerminalProgress::Show(uint32_t total, uint32_t done, char kind) {
  if (!enabled_) return;
  const int percent = total == 0 ? 100 : static_cast<int>(100.0 * done / total + 0.5);
  if (percent == lastPercent_ && kind == lastKind_) return;
  lastPercent_ = percent;
  lastKind_ = kind;
  const int filled = percent * kBarWidth / 100;
  out_ << '\r' << (kind == 'X' ? "Erasing " : "Writing ") << '[' << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(kBarWidth - filled), ' ') << "] " << percent << "%  " << std::flush;
  drawn_ = true;
}

void TerminalProgress::End() {
  if (drawn_) out_ << '\n' << std::flush;
  drawn_ = false;
  lastPercent_ = -1;
}
