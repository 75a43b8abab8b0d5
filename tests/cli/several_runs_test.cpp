// The rules of several updates on one console: which ports a station hands
// out as they come and go, how one Ctrl-C is decided for every run, and the
// summary's rows.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "console_observer.h"
#include "port_watch.h"
#include "run_board.h"
#include "run_summary.h"

namespace {

TEST(PortWatchTest, APortIsHandedOutOnceUntilItLeavesTheListAndComesBack) {
  using Ports = std::vector<std::string>;
  // The steps run in order on one watch, so each result depends on what the earlier steps left
  // behind. A port is forgotten only when it is missing from the list while no update uses it.
  // ttyUSB0 disappears in the fourth step but is still in use, so its return in the fifth is not
  // announced; the sixth step forgets it and the seventh hands it out again. ttyUSB1 is not in use
  // when it disappears in the fourth step, so that step already forgets it.
  const struct Step {
    Ports listed;
    std::set<std::string> inUse;
    Ports appeared;
  } steps[] = {
      {{"ttyS0", "ttyUSB0"}, {}, {"ttyUSB0"}},            // ttyS0 was there at the start
      {{"ttyS0", "ttyUSB0"}, {"ttyUSB0"}, {}},           // still listed: not again
      {{"ttyS0", "ttyUSB0", "ttyUSB1"}, {}, {"ttyUSB1"}},  // a second one
      {{"ttyS0"}, {"ttyUSB0"}, {}},                      // unplugged while its update runs
      {{"ttyS0", "ttyUSB0"}, {}, {}},                    // back before that update ended: not again
      {{"ttyS0"}, {}, {}},                               // unplugged, nothing running
      {{"ttyS0", "ttyUSB0", "ttyUSB1"}, {}, {"ttyUSB0", "ttyUSB1"}},  // both plugged in again
  };
  // Ports present at the start count as already seen and are not handed out.
  PortWatch watch(Ports{"ttyS0"});
  int number = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(watch.Appeared(step.listed, step.inUse), step.appeared) << "step " << ++number;
  }
}

// Two runs' windows meet each press; it is decided once for both.
TEST(SharedCloseGuardTest, EachPressIsDecidedOnceAndASecondWithinThreeSecondsStopsAll) {
  std::vector<std::string> said;
  // Only the titles are kept, which is enough to count the notices and tell the two kinds apart.
  SharedCloseGuard guard([&said](const std::string& title, const std::string&) { said.push_back(title); });
  // True means the press is refused and the run goes on; false means stop. The second call with
  // number 1 gets the stored decision and shows no second notice.
  EXPECT_TRUE(guard.Decide(1, "text", "Don't Quit Now!"));
  EXPECT_TRUE(guard.Decide(1, "text", "Don't Quit Now!"));
  EXPECT_TRUE(guard.Decided(1));
  EXPECT_FALSE(guard.Decided(2));
  EXPECT_FALSE(guard.stopping());
  // Press 2 comes at once, well within three seconds of the first, so it turns into a stop for
  // every run.
  EXPECT_FALSE(guard.Decide(2, "text", "Don't Quit Now!"));
  EXPECT_FALSE(guard.Decide(2, "text", "Don't Quit Now!"));
  EXPECT_TRUE(guard.stopping());
  // Once stopping, every later press stops too, and nothing more is said.
  EXPECT_FALSE(guard.Decide(3, "text", "Don't Quit Now!"));
  // Five calls to Decide() give two notices: the refusal under the caller's title and the stop
  // under the program's own name.
  EXPECT_EQ(said, (std::vector<std::string>{"Don't Quit Now!", "orvabsl-cli"}));
}

TEST(SharedCloseGuardTest, APressMoreThanThreeSecondsAfterTheGuardIsRefusedAgain) {
  int said = 0;
  SharedCloseGuard guard([&said](const std::string&, const std::string&) { ++said; });
  EXPECT_TRUE(guard.Decide(1, "text", "title"));
  // The guard is given no clock to control, so the test really waits, 100 milliseconds past the
  // limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  EXPECT_TRUE(guard.Decide(2, "text", "title"));
  EXPECT_FALSE(guard.stopping());
  EXPECT_EQ(said, 2);
}

// On a terminal the board's lines are redrawn in place: a message or a
// finished run goes above them, and exactly the lines drawn are erased.
TEST(RunBoardTest, OnATerminalMessagesGoAboveTheLinesWhichAreRedrawnInPlace) {
  std::ostringstream out;
  RunBoard board(out, true);
  const size_t first = board.Add("ttyUSB0");
  board.Add("ttyUSB1");
  // Clears what the two Add() calls drew, so the next comparison sees the output of Say() alone.
  out.str("");
  board.Say("Don't Quit Now!", "text");
  // Moves the cursor up one line, returns to the first column and clears to the end of the line.
  // It is needed once for each line on the board.
  const std::string erase = "\x1b[A\r\x1b[K";
  EXPECT_EQ(out.str(), erase + erase + "Don't Quit Now!: text\n\r\x1b[KttyUSB0: | waiting | 0%\n\r\x1b[KttyUSB1: | waiting | 0%\n");
  out.str("");
  board.Retire(first, "ttyUSB0: done");
  // Two lines are erased but only one is drawn again, since the finished run has left the board.
  EXPECT_EQ(out.str(), erase + erase + "ttyUSB0: done\n\r\x1b[KttyUSB1: | waiting | 0%\n");
}

TEST(RunBoardTest, WithoutATerminalNothingIsRedrawn) {
  std::ostringstream out;
  RunBoard board(out, false);
  board.Add("ttyUSB0");
  board.Say("Title", "text");
  board.Retire(0, "ttyUSB0: done");
  // Add() writes nothing without a terminal, and messages and finished runs come out as plain
  // lines without control sequences.
  EXPECT_EQ(out.str(), "Title: text\nttyUSB0: done\n");
}

// Builds a run's end without any text of its own, the third member, which a later test fills in.
ConsoleRunEnd end(int32_t result, nlohmann::json report) { return {result, std::move(report), ""}; }

TEST(RunSummaryTest, RowsSayWhatEndedEachRun) {
  const nlohmann::json found = {{"type", 14}, {"name", "HandRead"}, {"version", 137}};
  // A row holds port, instrument, old version, new version, result, seconds and message, with "-"
  // for what isn't known, such as version 0 or 0 seconds. For a failure the message comes from the
  // last box that isn't mere information: "Later" is passed over and "Firmware Upload Error" is
  // used, with the first line of its text.
  const struct Case {
    const char* name;
    ConsoleRunEnd end;
    std::vector<std::string> row;
  } cases[] = {
      {"updated",
       end(1, {{"port", "ttyUSB0"}, {"identity", found}, {"serialNumber", "HR-1"}, {"newVersion", 138}, {"seconds", 131}}),
       {"ttyUSB0", "HandRead HR-1", "1.37", "1.38", "updated", "131", ""}},
      {"the last box that told or asked",
       end(-21, {{"port", "ttyUSB1"},
                 {"identity", found},
                 {"seconds", 0},
                 {"boxes",
                  {{{"title", "Data Erase Warning"}, {"kind", "warning"}, {"text", "WARNING"}},
                   {{"title", "Firmware Upload Error"}, {"kind", "error"}, {"text", "The updater encountered\nmore"}},
                   {{"title", "Later"}, {"kind", "information"}, {"text", "x"}}}}}),
       {"ttyUSB1", "HandRead", "1.37", "-", "failed (-21)", "-", "Firmware Upload Error: The updater encountered"}},
      {"stopped", end(-40, {{"port", "p"}, {"stopped", true}, {"boxes", nlohmann::json::array()}}),
       {"p", "-", "-", "-", "failed (-40)", "-", "stopped at your request"}},
      {"an error of its own", end(-11, {{"port", "p"}, {"error", "ORVABSL_ACCESS_CODE must hold 1 to 8 decimal digits"}}),
       {"p", "-", "-", "-", "failed (-11)", "-", "ORVABSL_ACCESS_CODE must hold 1 to 8 decimal digits"}},
      {"the loader found running: no version known",
       end(1, {{"port", "p"}, {"identity", {{"type", 0}, {"name", ""}, {"version", 0}}}, {"newVersion", 138}, {"seconds", 5}}),
       {"p", "-", "-", "1.38", "updated", "5", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SummaryRow(c.end), c.row) << c.name;
}

TEST(RunSummaryTest, TheTablePadsEachColumnToItsWidest) {
  const std::vector<SummaryLine> lines = {
      SummaryLineOf(end(1, {{"port", "ttyUSB10"}, {"newVersion", 138}, {"seconds", 7}}))};
  // "ttyUSB10" is eight characters wide, so "Port" is padded to eight before the two-space gap.
  // The row ends at its last filled column, without trailing spaces.
  EXPECT_EQ(SummaryText(lines),
            "Port      Instrument  Old  New   Result   Seconds  Message\n"
            "ttyUSB10  -           -    1.38  updated  7\n");
  EXPECT_EQ(VersionNumberText(138), "1.38");
  // The last two digits always keep their leading zero: 202 splits into 2 and 02.
  EXPECT_EQ(VersionNumberText(202), "2.02");
  EXPECT_EQ(VersionNumberText(1000), "10.00");
}

TEST(RunSummaryTest, AFailedRunsOwnTextComesBeforeTheTable) {
  // This text already ends its line. It is printed above the table after the port's name, and the
  // message column of that run stays empty.
  const std::vector<SummaryLine> lines = {SummaryLineOf({-11, {{"port", "p"}}, "orvabsl-cli: bad code\n"}),
                                          SummaryLineOf(end(1, {{"port", "q"}, {"newVersion", 138}, {"seconds", 7}}))};
  EXPECT_EQ(SummaryText(lines),
            "p: orvabsl-cli: bad code\n"
            "Port  Instrument  Old  New   Result        Seconds  Message\n"
            "p     -           -    -     failed (-11)  -\n"
            "q     -           -    1.38  updated       7\n");
}

}  // namespace
