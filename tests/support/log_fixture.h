// A log in a fresh temporary folder, for tests that check what was logged.
// A test fixture derives from it to hold its log, or keeps one as a member.
#pragma once

#include <string>

#include "orva_log.h"
#include "temp_dir.h"

struct LogFixture {
  explicit LogFixture(uint32_t level = kLogTraffic) : log(logPath, level) {}
  std::string logText() const { return ReadWholeFile(logPath); }
  // Whether any line logged so far holds `text`.
  bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }

  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  OrvaLog log;
};
