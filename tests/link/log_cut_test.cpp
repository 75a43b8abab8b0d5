// The error file cut to its tail (before a feedback upload) while other
// logs keep appending to it, as another update in this program or another
// program does: the cut and the appends take one lock, so every line
// appended is either cut off whole with the lines before it or kept.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "orva_log.h"
#include "temp_dir.h"

namespace {

// The numbers of the lines "... - writer: line N" in the file, in order.
std::vector<int> LineNumbers(const std::string& text) {
  std::vector<int> numbers;
  const std::string mark = "writer: line ";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    numbers.push_back(std::stoi(text.substr(at + mark.size())));
  }
  return numbers;
}

TEST(LogCut, LinesAppendedDuringCutsAreNeverLost) {
  TempDir dir;
  const std::string path = dir.file("HandRead Firmware Updater.errors.txt");
  constexpr int kLines = 4000;
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    OrvaLog log(path, kLogDetail);
    for (int n = 1; n <= kLines; ++n) log.LogPrint(kLogFailure, "writer", "line %d", n);
    writing = false;
  });
  // Cuts as fast as they go, each keeping a few lines.
  int cuts = 0;
  OrvaLog cutter(path, kLogDetail);
  while (writing) {
    if (cutter.LogKeepTail(600)) ++cuts;
  }
  writer.join();
  EXPECT_GT(cuts, 0);

  const std::vector<int> numbers = LineNumbers(ReadWholeFile(path));
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), kLines) << "the last line appended is there";
  for (size_t i = 1; i < numbers.size(); ++i) {
    ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "a line went missing after line " << numbers[i - 1];
  }
}

}  // namespace
