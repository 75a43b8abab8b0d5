// A log in a fresh temporary folder, for tests that check what was logged.
#pragma once

#include <string>

#include "orva_log.h"
#include "temp_dir.h"

struct LogFixture {
  explicit LogFixture(uint32_t level = kLogTraffic) : log(dir.file("error.txt"), level) {}
  std::string text() const { return ReadWholeFile(log.fileName()); }

  TempDir dir;
  OrvaLog log;
};
