// orvabsl-cli update --record, run in-process against virtual instruments:
// what the record says of a success, of a run refused before anything
// changed, of a run cut off and completed on the next plug-in and of a new
// serial number; a record file that cannot be written is refused before the
// port is opened, and one that fails later is told without changing the
// run's result.
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "config_folder.h"
#include "orva_sim.h"
#include "iso_time.h"
#include "run_record_file.h"
#include "temp_dir.h"
#include "test_clock.h"

namespace {

class RecordTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  std::string dataDir = dir.file("data");
  std::vector<std::unique_ptr<OrvaSim>> sims;
  CliOutcome outcome{};
  RecordingClock clock{20};  // the runs' pauses, kept short
  TestConfigFolder config{dir.file("config")};  // the credential key goes to the test's folder, never the user's

  void TearDown() override { sims.clear(); }

  OrvaSim& Plug(const std::string& serialNumber, void (*fault)(SimOptions&) = nullptr) {
    SimOptions options;
    options.version = "1.37";
    options.serialNumber = serialNumber;
    options.timeScale = 0.05;
    if (fault) fault(options);
    sims.push_back(std::make_unique<OrvaSim>(options));
    EXPECT_EQ(sims.back()->Start(), 1);
    return *sims.back();
  }
  // `update --port P --record FILE` and more, with --json: its report.
  nlohmann::json Update(OrvaSim& sim, const std::string& record, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--json", "--log", logPath, "--data-dir", dataDir, "update",
                                  "--port", sim.SlavePath(), "--record", record};
    args.insert(args.end(), more.begin(), more.end());
    outcome = RunCliInProcess(args, {dir.file("no-sysfs"), dir.file("dev")}, &clock);
    return nlohmann::json::parse(outcome.out);
  }
  static std::vector<RunRecord> Records(const std::string& path) {
    std::vector<RunRecord> records;
    size_t skipped = 0;
    EXPECT_EQ(ReadRunRecords(path, &records, &skipped), 0);
    EXPECT_EQ(skipped, 0u);
    return records;
  }
};

TEST_F(RecordTest, ASuccessAndARunRefusedBeforeAnythingChangedAreRecorded) {
  OrvaSim& good = Plug("HR-00417");
  OrvaSim& low = Plug("HR-00418", [](SimOptions& o) { o.faults.batteryPercent = 9; });
  const std::string path = dir.file("line.jsonl");
  EXPECT_EQ(Update(good, path)["result"], 1) << outcome.err;
  EXPECT_EQ(Update(low, path)["result"], -130) << outcome.err;

  const std::vector<RunRecord> records = Records(path);
  ASSERT_EQ(records.size(), 2u);
  const RunRecord& ok = records[0];
  int64_t ended = 0;
  EXPECT_TRUE(ParseIsoTime(ok.time, &ended)) << ok.time;
  EXPECT_EQ(ok.time.back(), 'Z');
  EXPECT_FALSE(ok.computer.empty());
  EXPECT_EQ(ok.port, good.SlavePath());
  EXPECT_EQ(ok.instrumentType, 14);
  EXPECT_EQ(ok.instrument, "HandRead");
  EXPECT_EQ(ok.serialNumber, "HR-00417");
  EXPECT_EQ(ok.newSerialNumber, "");
  EXPECT_EQ(ok.versionBefore, "1.37");
  EXPECT_EQ(ok.versionAfter, "1.38");
  EXPECT_EQ(ok.firmwareFile, "built-in");
  RecordedFirmware builtIn;
  ASSERT_EQ(RecordedFirmwareOf("", &builtIn), 0);
  EXPECT_EQ(ok.firmwareSha256, builtIn.sha256);
  EXPECT_EQ(ok.result, 1);
  EXPECT_EQ(ok.message, "Successfully updated firmware in " + std::to_string(ok.seconds) + " seconds.");
  EXPECT_EQ(ok.backupFile, "");
  EXPECT_FALSE(ok.programVersion.empty());

  const RunRecord& refused = records[1];
  EXPECT_EQ(refused.serialNumber, "");  // the settings were never read
  EXPECT_EQ(refused.versionBefore, "1.37");
  EXPECT_EQ(refused.versionAfter, "");
  EXPECT_EQ(refused.result, -130);
  EXPECT_EQ(refused.message,
            "The battery power is too low!\n\nPlease replace the batteries before running this updater.");
  EXPECT_EQ(refused.seconds, 0u);
  EXPECT_EQ(refused.backupFile, "");
  EXPECT_EQ(low.Snapshot().versionText, "HR 1.37");
}

TEST_F(RecordTest, ARunCutOffAndCompletedOnItsNextPlugInIsRecordedTwice) {
  OrvaSim& cut = Plug("HR-102", [](SimOptions& o) { o.faults.cutAfterFrames = 200; });
  const std::string path = dir.file("line.csv");
  EXPECT_EQ(Update(cut, path)["result"], -21) << outcome.err;
  cut.PowerCycle();
  EXPECT_EQ(Update(cut, path)["result"], 1) << outcome.err;

  const std::vector<RunRecord> records = Records(path);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].result, -21);
  EXPECT_EQ(records[0].serialNumber, "HR-102");
  EXPECT_EQ(records[0].versionBefore, "1.37");
  EXPECT_EQ(records[0].versionAfter, "");
  EXPECT_EQ(records[0].backupFile, dataDir + "/HandRead.HR-102.settings.txt");
  EXPECT_EQ(records[0].message.rfind("The HandRead Firmware Updater", 0), 0u) << records[0].message;
  // The loader was found running: the version before is not known, the
  // serial number comes from the backup the run restored.
  EXPECT_EQ(records[1].result, 1);
  EXPECT_EQ(records[1].serialNumber, "HR-102");
  EXPECT_EQ(records[1].instrument, "HandRead");
  EXPECT_EQ(records[1].versionBefore, "");
  EXPECT_EQ(records[1].versionAfter, "1.38");
  EXPECT_EQ(records[1].backupFile, "");
  EXPECT_EQ(ReadWholeFile(path).rfind("\xEF\xBB\xBFtime,computer,port,", 0), 0u);
}

TEST_F(RecordTest, ANewSerialNumberIsRecordedBesideTheOldOne) {
  OrvaSim& sim = Plug("HR-00417");
  const std::string path = dir.file("line.jsonl");
  EXPECT_EQ(Update(sim, path, {"--factory", "--yes", "--new-sn", "HR-99999"})["result"], 1) << outcome.err;
  const std::vector<RunRecord> records = Records(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].serialNumber, "HR-00417");
  EXPECT_EQ(records[0].newSerialNumber, "HR-99999");
}

TEST_F(RecordTest, ARecordFileThatCannotBeWrittenIsRefusedBeforeThePortIsOpened) {
  OrvaSim& sim = Plug("HR-00417");
  std::filesystem::create_directory(dir.file("folder.csv"));
  std::ofstream(dir.file("plain")) << "x";
  for (const std::string& path : {dir.file("missing/line.csv"), dir.file("folder.csv"), dir.file("plain/line.csv")}) {
    const nlohmann::json report = Update(sim, path);
    EXPECT_EQ(outcome.status, 1) << path;
    EXPECT_LT(report["result"].get<int>(), 0) << path;
    EXPECT_EQ(report["error"].get<std::string>().rfind("cannot write the record file " + path + ": ", 0), 0u)
        << report.dump();
  }
  EXPECT_EQ(sim.Snapshot().hostOpens, 0u);
}

TEST_F(RecordTest, ARecordThatCannotBeWrittenLaterIsToldAndTheResultStays) {
  OrvaSim& sim = Plug("HR-00417");
  // Opened for appending, but every write fails (no space).
  const nlohmann::json report = Update(sim, "/dev/full");
  EXPECT_EQ(report["result"], 1) << outcome.err;
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(report["recordError"], "could not write the record file /dev/full: No space left on device");
  EXPECT_NE(ReadWholeFile(logPath).find("Could not write the record file /dev/full (error -28)"), std::string::npos);
  EXPECT_EQ(sim.Snapshot().versionText, "HR 1.38");
}

}  // namespace
