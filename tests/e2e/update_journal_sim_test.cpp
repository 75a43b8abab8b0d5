// What the port's journal keeps safe when the computer side fails, run as
// orvabsl-cli in-process against virtual HandReads on pseudo-terminals: a
// backup of another instrument is never restored without asking, two
// command lines on one data folder keep their backups apart, a backup that
// cannot be written stops the run before anything changes, a run opens no
// port but its own, and an adapter back under another name is still known.
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "config_folder.h"
#include "data_folder.h"
#include "fake_machine.h"
#include "files.h"
#include "open_watch.h"
#include "orva_sim.h"
#include "ordinary_user.h"
#include "temp_dir.h"
#include "test_clock.h"
#include "update_run.h"

namespace {

class UpdateJournalTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  std::string dataDir = dir.file("data");
  std::vector<std::unique_ptr<OrvaSim>> sims;
  RecordingClock clock{20};  // the runs' pauses, kept short
  TestConfigFolder config{dir.file("config")};
  FakeMachine machine;

  void TearDown() override { sims.clear(); }

  // A virtual HandRead 1.37 with its own serial number.
  OrvaSim& Plug(const std::string& serialNumber, void (*set)(SimOptions&) = nullptr) {
    SimOptions options;
    options.version = "1.37";
    options.serialNumber = serialNumber;
    options.timeScale = 0.05;
    if (set) set(options);
    sims.push_back(std::make_unique<OrvaSim>(options));
    EXPECT_EQ(sims.back()->Start(), 1);
    return *sims.back();
  }

  // One command line: its exit status, its JSON report and its stderr.
  struct Run {
    int status = 0;
    nlohmann::json report;
    std::string err;
  };
  Run Cli(std::vector<std::string> args, const PortEnumOptions& ports) {
    args.insert(args.begin(), {"--json", "--log", logPath, "--data-dir", dataDir});
    const CliOutcome outcome = RunCliInProcess(args, ports, &clock);
    Run run{outcome.status, nlohmann::json(), outcome.err};
    if (!outcome.out.empty()) run.report = nlohmann::json::parse(outcome.out);
    return run;
  }
  Run Update(const std::string& port, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"update", "--port", port};
    args.insert(args.end(), more.begin(), more.end());
    return Cli(args, machine.options());
  }
  std::string File(const std::string& name) const { return dataDir + "/" + name; }
  // The data folder's files other than the ports' locks and the error file.
  std::vector<std::string> LeftInDataFolder() const {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".lock") != 0) left.push_back(name);
    }
    return left;
  }
  std::string logText() const { return ReadWholeFile(logPath); }
  static std::string LastBoxTitle(const nlohmann::json& report) {
    return report["boxes"].empty() ? std::string() : report["boxes"].back()["title"].get<std::string>();
  }
};

// A backup under the plain name (an earlier build's, or of a run that
// failed before its loader) belongs to no port: the instrument found in its
// loader does not get another instrument's serial number and calibration
// unasked, not even with --yes; the user's --restore-from completes it.
TEST_F(UpdateJournalTest, ABackupNotBoundToThePortIsNeverRestoredUnasked) {
  OrvaSim& other = Plug("HR-OTHER");
  OrvaSim& inLoader = Plug("HR-OWN", [](SimOptions& o) { o.faults.startInLoader = true; });
  const std::vector<SettingValue> own = inLoader.Snapshot().settings;
  CreateDataFolder(dataDir);
  ASSERT_EQ(Cli({"settings", "save", "--port", other.SlavePath(), "--out", File("HandRead.settings.txt")},
                machine.options()).status, 0);
  ASSERT_EQ(Cli({"settings", "save", "--port", other.SlavePath(), "--out", dir.file("own.settings.txt")},
                machine.options()).status, 0);

  for (const std::vector<std::string>& more : {std::vector<std::string>{}, std::vector<std::string>{"--yes"}}) {
    const Run refused = Update(inLoader.SlavePath(), more);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(refused.report["result"], kUpdateBackupNotChosen);
    EXPECT_EQ(refused.report["unboundBackups"], nlohmann::json::array({File("HandRead.settings.txt")}));
    EXPECT_EQ(LastBoxTitle(refused.report), "Settings Backup Not Chosen");
    const std::string text = refused.report["boxes"].back()["text"];
    EXPECT_NE(text.find("--restore-from"), std::string::npos) << text;
    EXPECT_EQ(inLoader.Snapshot().mode.rfind("loader", 0), 0u) << inLoader.Snapshot().mode;
  }

  // The user names the instrument's own backup: the update completes with it.
  // (Here the backup of "HR-OTHER" stands in for one the user kept.)
  const Run completed = Update(inLoader.SlavePath(), {"--restore-from", dir.file("own.settings.txt")});
  ASSERT_EQ(completed.status, 0) << completed.err << logText();
  EXPECT_EQ(completed.report["settingsRestored"], "all");
  EXPECT_EQ(inLoader.Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(inLoader.Snapshot().settings, other.Snapshot().settings);
  EXPECT_NE(inLoader.Snapshot().settings, own);
  EXPECT_TRUE(std::filesystem::exists(dir.file("own.settings.txt"))) << "the user's file stays";
}

// A file of another kind of instrument is refused before anything changes.
TEST_F(UpdateJournalTest, ARestoreFromAFileOfAnotherKindChangesNothing) {
  SimOptions tq;
  tq.type = kTypeTQ;
  tq.version = "1.10";
  tq.timeScale = 0.05;
  sims.push_back(std::make_unique<OrvaSim>(tq));
  ASSERT_EQ(sims.back()->Start(), 1);
  OrvaSim& hr = Plug("HR-1");
  CreateDataFolder(dataDir);
  ASSERT_EQ(Cli({"settings", "save", "--port", sims[0]->SlavePath(), "--out", dir.file("tq.settings.txt")},
                machine.options()).status, 0);
  const Run refused = Update(hr.SlavePath(), {"--restore-from", dir.file("tq.settings.txt")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(LastBoxTitle(refused.report), "Settings Error");
  EXPECT_NE(refused.report["boxes"].back()["text"].get<std::string>().find("another kind of instrument"),
            std::string::npos);
  EXPECT_EQ(hr.Snapshot().versionText, "HR 1.37");
  EXPECT_EQ(hr.Snapshot().mode, "firmware");
}

// Two command lines on two ports with one data folder: the one cut off
// after its erase keeps its own backup (the other's success deletes only
// its own), and its next run brings its own settings back. A third command
// line on a port a run holds gets the port's in-use message.
TEST_F(UpdateJournalTest, TwoCommandLinesOnOneDataFolderKeepTheirBackupsApart) {
  OrvaSim& whole = Plug("HR-A");
  OrvaSim& cut = Plug("HR-B", [](SimOptions& o) { o.faults.cutAfterFrames = 200; });
  const std::vector<SettingValue> cutBefore = cut.Snapshot().settings;
  Run first, second, third;
  std::thread a([&] { first = Update(whole.SlavePath()); });
  std::thread b([&] { second = Update(cut.SlavePath()); });
  // Once the first run holds its port, another on that port is refused.
  for (int i = 0; i < 400 && whole.Snapshot().mode.rfind("loader", 0) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  third = Update(whole.SlavePath());
  a.join();
  b.join();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.report["result"], -21) << second.err;
  EXPECT_EQ(third.report["result"], kUpdateNoConnection);
  EXPECT_NE(third.report["boxes"].back()["text"].get<std::string>().find("is already in use by another application"),
            std::string::npos) << third.report.dump();
  EXPECT_EQ(whole.Snapshot().versionText, "HR 1.38");
  EXPECT_TRUE(std::filesystem::exists(File("HandRead.HR-B.settings.txt")));

  cut.PowerCycle();
  const Run next = Update(cut.SlavePath());
  ASSERT_EQ(next.status, 0) << next.err << logText();
  EXPECT_TRUE(next.report.value("resumed", false));
  EXPECT_EQ(cut.Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(cut.Snapshot().settings, cutBefore);
  EXPECT_EQ(LeftInDataFolder(), std::vector<std::string>{}) << logText();
}

// A backup that cannot be written (a full disk) stops the run before the
// instrument is touched, in file mode too: no "new instrument" question, and
// --yes erases nothing.
TEST_F(UpdateJournalTest, ABackupThatCannotBeWrittenStopsTheRunBeforeAnythingChanges) {
  CreateDataFolder(dataDir);
  const bool mounted = ::mount("tmpfs", dataDir.c_str(), "tmpfs", 0, "size=64k") == 0;
  if (mounted) {
    // Full but for what the lock and the error file need.
    std::string filler(60 * 1024, 'x');
    WriteWholeFile(File("filler"), filler);
    while (AppendToFile(File("filler"), std::string(512, 'x')) == 0) {
    }
  }
  OrvaSim& hr = Plug("HR-FULL");
  for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"--rep", "--yes"}}) {
    Run run;
    if (mounted) {
      run = Update(hr.SlavePath(), mode);
    } else {
      ::chmod(dataDir.c_str(), 0555);
      RunAsOrdinaryUser([&] { run = Update(hr.SlavePath(), mode); });
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.report["result"], kUpdateBackupNotWritten) << run.report.dump();
    const std::string text = run.report["boxes"].back()["text"];
    EXPECT_NE(text.find(dataDir + "/HandRead."), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing"), std::string::npos) << text;
    for (const auto& box : run.report["boxes"]) EXPECT_NE(box["title"], "Settings Retrieve Error");
    EXPECT_EQ(hr.Snapshot().versionText, "HR 1.37");
    EXPECT_EQ(hr.Snapshot().mode, "firmware");
  }
  if (mounted) ::umount(dataDir.c_str());
}

// The run's port is named from its own description: the other port the
// system lists is never opened (opening a port moves its modem lines).
TEST_F(UpdateJournalTest, AnUpdateOpensNoPortButItsOwn) {
  OrvaSim& hr = Plug("HR-ONE");
  machine.plugTerminal("ttyUSB0", hr.SlavePath());
  machine.addUsbPort("ttyUSB1", {"Prolific", "USB-Serial", "", "2303", "067b"});
  OpenWatch watch;
  ASSERT_TRUE(watch.watch(machine.dev()));
  const Run run = Update(machine.devPath("ttyUSB0"));
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& opened : watch.opened()) EXPECT_NE(opened, "ttyUSB1");
}

// Linux numbers a replugged adapter anew: the journal follows the adapter's
// USB serial number to its new name, and the run there continues the update.
TEST_F(UpdateJournalTest, AnAdapterBackUnderAnotherNameContinuesItsUpdate) {
  const UsbPortStrings cable{"FTDI", "FT232R USB UART", "A600XYZ", "6001", "0403"};
  OrvaSim& hr = Plug("HR-MOVED", [](SimOptions& o) { o.faults.cutAfterFrames = 200; });
  const std::vector<SettingValue> before = hr.Snapshot().settings;
  machine.plugTerminal("ttyUSB0", hr.SlavePath(), cable);
  EXPECT_EQ(Update(machine.devPath("ttyUSB0")).report["result"], -21);

  machine.unplug("ttyUSB0");
  hr.PowerCycle();
  machine.plugTerminal("ttyUSB3", hr.SlavePath(), cable);
  const Run next = Update(machine.devPath("ttyUSB3"));
  ASSERT_EQ(next.status, 0) << next.err << logText();
  EXPECT_TRUE(next.report.value("resumed", false));
  EXPECT_EQ(hr.Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(hr.Snapshot().settings, before);
  EXPECT_EQ(LeftInDataFolder(), std::vector<std::string>{}) << logText();
}

}  // namespace
