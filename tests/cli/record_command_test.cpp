// orvabsl-cli record FILE: a record file shown as the summary table, picked
// by the time runs ended and by serial number, as an array with --json.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "run_record_file.h"
#include "temp_dir.h"

namespace {

// The sign of `result` decides the rest: a failure such as -21 gets no new version and 0 seconds,
// and the table shows both as "-".
RunRecord run(const char* time, const char* port, const char* serial, int32_t result, const char* message) {
  RunRecord r;
  r.time = time;
  r.port = port;
  r.instrumentType = 14;
  r.instrument = "HandRead";
  r.serialNumber = serial;
  r.versionBefore = "1.37";
  r.versionAfter = result > 0 ? "1.38" : "";
  r.result = result;
  r.seconds = result > 0 ? 131 : 0;
  r.message = message;
  return r;
}

class RecordCommandTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after `dir`, because members are initialised in the order of declaration and this one
  // asks `dir` for its path.
  std::string file = dir.file("line.csv");

  // Three records are written in time order: one failure whose message spans two lines, then two
  // successes. The second ends one second before 08:00, just outside the --since bound used below.
  void SetUp() override {
    for (const RunRecord& r :
         {run("2026-12-17T16:00:00Z", "ttyUSB0", "HR-00417", -21, "The updater encountered an error\nwhile loading."),
          run("2026-12-18T07:59:59Z", "ttyUSB1", "HR-00500", 1, "Successfully updated firmware in 131 seconds."),
          run("2026-12-18T08:30:00Z", "ttyUSB0", "HR-00417", 1, "Successfully updated firmware in 131 seconds.")}) {
      ASSERT_EQ(AppendRunRecord(file, r), 0);
    }
  }
  CliOutcome Record(std::vector<std::string> args) {
    // The command word and the file go in front, so a case lists only its options.
    args.insert(args.begin(), {"record", file});
    return RunCliOnEmptyMachine(dir, dir.file("data"), args);
  }
};

TEST_F(RecordCommandTest, TheRecordsArePickedAndShownAsTheSummaryTable) {
  // Column widths depend on the rows picked. Next to "failed (-21)", 12 characters wide, "updated"
  // is padded by five spaces before the two-space gap; when only updated runs are shown it needs
  // no padding. A message is cut at its first line break.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> rows;
  } cases[] = {
      {{},
       {"2026-12-17T16:00:00Z  ttyUSB0  HandRead HR-00417  1.37  -     failed (-21)  -        The updater encountered an error",
        "2026-12-18T07:59:59Z  ttyUSB1  HandRead HR-00500  1.37  1.38  updated       131",
        "2026-12-18T08:30:00Z  ttyUSB0  HandRead HR-00417  1.37  1.38  updated       131"}},
      {{"--serial", "HR-00417"},
       {"2026-12-17T16:00:00Z  ttyUSB0  HandRead HR-00417  1.37  -     failed (-21)  -        The updater encountered an error",
        "2026-12-18T08:30:00Z  ttyUSB0  HandRead HR-00417  1.37  1.38  updated       131"}},
      // 09:00 at an hour east of Greenwich is 08:00 universal time.
      {{"--since", "2026-12-18T09:00+01:00"}, {"2026-12-18T08:30:00Z  ttyUSB0  HandRead HR-00417  1.37  1.38  updated  131"}},
      {{"--since", "2026-12-18", "--serial", "HR-00500"},
       {"2026-12-18T07:59:59Z  ttyUSB1  HandRead HR-00500  1.37  1.38  updated  131"}},
      {{"--serial", "HR-1"}, {}},
  };
  for (const auto& c : cases) {
    const CliOutcome outcome = Record(c.args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::string table = c.rows.empty() ? "Time  Port  Instrument  Old  New  Result  Seconds  Message\n" : "";
    for (const std::string& row : c.rows) table += row + "\n";
    // The heading is padded as the rows are.
    EXPECT_EQ(outcome.out.substr(outcome.out.find('\n') + 1), c.rows.empty() ? "" : table) << outcome.out;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the heading comes first, even when no record was picked.
    EXPECT_EQ(outcome.out.rfind("Time", 0), 0u);
  }
}

TEST_F(RecordCommandTest, JsonIsAnArrayOfThePickedRecords) {
  // --json stands before the command word, so Record(), which puts "record" first, can't be used
  // here.
  const CliOutcome outcome = RunCliOnEmptyMachine(dir, dir.file("data"), {"--json", "record", file, "--serial", "HR-00417"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const nlohmann::json records = nlohmann::json::parse(outcome.out);
  ASSERT_TRUE(records.is_array());
  ASSERT_EQ(records.size(), 2u);
  // JSON keeps the whole message with its line break, unlike the table.
  EXPECT_EQ(records[0]["message"], "The updater encountered an error\nwhile loading.");
  EXPECT_EQ(records[0]["result"], -21);
  EXPECT_EQ(records[1]["time"], "2026-12-18T08:30:00Z");
}

TEST_F(RecordCommandTest, ATornLineIsSkippedAndToldAndABadTimeOrFileIsAnError) {
  // The line stops inside a quoted field with no line end, as an interrupted write would leave it.
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // command reads it.
  std::ofstream(file, std::ios::binary | std::ios::app) << "\"2026-12-18T09:00:00Z\",\"vm\",\"ttyU";
  CliOutcome outcome = Record({});
  EXPECT_EQ(outcome.status, 0);
  // Four line ends are the heading and the three whole records; the torn line adds no row.
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4);
  EXPECT_NE(outcome.err.find("1 line of " + file + " held no whole record and was skipped"), std::string::npos)
      << outcome.err;

  outcome = Record({"--since", "yesterday"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--since takes an ISO 8601 date and time"), std::string::npos) << outcome.err;

  outcome = RunCliOnEmptyMachine(dir, dir.file("data"), {"--json", "record", dir.file("absent.csv")});
  EXPECT_EQ(outcome.status, 1);
  // Only the beginning is compared, leaving the reason after the colon free.
  EXPECT_EQ(nlohmann::json::parse(outcome.out)["error"].get<std::string>().rfind(
                "cannot read the record file " + dir.file("absent.csv") + ": ", 0),
            0u);
}

}  // namespace
