#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "console.h"
#include "console_control.h"

namespace {

constexpr UINT kUtf8 = 65001;
constexpr UINT kStart = 850;

// Each case starts from a code page of its own and leaves the console's as
// it found it. The suite runs in a console: under wine, in a pseudo-terminal.
class ConsoleCodePage : public testing::Test {
 protected:
  void SetUp() override {
    original_ = GetConsoleOutputCP();
    ASSERT_NE(original_, 0u) << "no console";
    ASSERT_TRUE(SetConsoleOutputCP(kStart));
  }
  void TearDown() override { SetConsoleOutputCP(original_); }

 private:
  UINT original_ = 0;
};

TEST_F(ConsoleCodePage, IsUtf8WhileTheOutputLivesAndTheConsolesOwnAfter) {
  for (const UINT start : {437u, 850u, 1252u, kUtf8}) {
    ASSERT_TRUE(SetConsoleOutputCP(start));
    {
      const ConsoleUtf8Output output;
      EXPECT_EQ(GetConsoleOutputCP(), kUtf8) << start;
    }
    EXPECT_EQ(GetConsoleOutputCP(), start);
  }
}

// No destructor runs when a Ctrl-C ends the program: the press that hands
// the event on to the system's handler puts the code page back first; a
// press the program counts keeps UTF-8.
TEST_F(ConsoleCodePage, IsPutBackByTheEventThatEndsTheProgram) {
  enum class Counting { kNone, kEveryPress, kSecondPressEnds };
  const struct {
    const char* name;
    Counting counting;
    std::vector<DWORD> events;
    std::vector<BOOL> taken;
    UINT after;
  } cases[] = {
      {"Ctrl-C, nothing counting", Counting::kNone, {CTRL_C_EVENT}, {FALSE}, kStart},
      {"Ctrl-Break, nothing counting", Counting::kNone, {CTRL_BREAK_EVENT}, {FALSE}, kStart},
      {"presses counted", Counting::kEveryPress, {CTRL_C_EVENT, CTRL_C_EVENT, CTRL_BREAK_EVENT}, {TRUE, TRUE, TRUE}, kUtf8},
      {"first press of a run that a second ends", Counting::kSecondPressEnds, {CTRL_C_EVENT}, {TRUE}, kUtf8},
      {"second press ends the run", Counting::kSecondPressEnds, {CTRL_C_EVENT, CTRL_C_EVENT}, {TRUE, FALSE}, kStart},
      {"the console closed while counting", Counting::kEveryPress, {CTRL_CLOSE_EVENT}, {FALSE}, kStart},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetConsoleOutputCP(kStart));
    const ConsoleUtf8Output output;
    std::optional<ConsoleInterrupts> interrupts;
    if (c.counting != Counting::kNone) interrupts.emplace(c.counting == Counting::kSecondPressEnds);
    for (size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(OnConsoleControl(c.events[i]), c.taken[i]) << c.name << ", event " << i + 1;
    }
    EXPECT_EQ(GetConsoleOutputCP(), c.after) << c.name;
  }
}

}  // namespace
