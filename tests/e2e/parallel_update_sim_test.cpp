// orvabsl-cli update on several ports at once, run in-process against
// virtual instruments: every run keeps its own instrument's settings, one
// run's failure leaves the others alone, and a run cut off in the loader is
// completed later from the backup its port's record names.
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "config_folder.h"
#include "fake_machine.h"
#include "kind_image_file.h"
#include "orva_serial.h"
#include "orva_sim.h"
#include "port_backups.h"
#include "pty_pair.h"
#include "temp_dir.h"
#include "test_clock.h"
#include "updater_app.h"

namespace {

class ParallelUpdateTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  std::string dataDir = dir.file("data");
  std::vector<std::unique_ptr<OrvaSim>> sims;
  std::string out, err;
  RecordingClock clock{20};  // the runs' pauses, kept short
  TestConfigFolder config{dir.file("config")};  // the credential key goes to the test's folder, never the user's

  void TearDown() override { sims.clear(); }

  // A virtual HandRead 1.37 with its own serial number.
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
  int Cli(std::vector<std::string> args, bool json = true, PortEnumOptions ports = {}) {
    args.insert(args.begin(), {"--log", logPath, "--data-dir", dataDir});
    if (json) args.insert(args.begin(), "--json");
    if (ports.sysfsRoot == "/sys") ports = {dir.file("no-sysfs"), dir.file("dev")};
    const CliOutcome outcome = RunCliInProcess(args, ports, &clock);
    out = outcome.out;
    err = outcome.err;
    return outcome.status;
  }
  // `update` with one --port per port.
  int Update(const std::vector<std::string>& ports, nlohmann::json* report, bool json = true) {
    std::vector<std::string> args{"update"};
    for (const std::string& port : ports) args.insert(args.end(), {"--port", port});
    const int status = Cli(args, json);
    if (json && !out.empty()) *report = nlohmann::json::parse(out);
    return status;
  }
  std::string File(const std::string& name) const { return dataDir + "/" + name; }
  static bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
  }
  // The summary table's row of `port`.
  std::string Row(const std::string& port) const {
    const size_t at = out.find("\n" + port + " ");
    return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  }
  static std::string LastBox(const nlohmann::json& run) { return run["boxes"].back()["text"]; }
  std::string logText() const { return ReadWholeFile(logPath); }
};

TEST_F(ParallelUpdateTest, FourHandReadsAreUpdatedAtOnceWithTheirSettingsIntact) {
  std::vector<std::string> ports;
  std::vector<std::vector<SettingValue>> before;
  for (const char* sn : {"HR-001", "HR-002", "HR-003", "HR-004"}) {
    ports.push_back(Plug(sn).SlavePath());
    before.push_back(sims.back()->Snapshot().settings);
  }
  nlohmann::json unused;
  ASSERT_EQ(Update(ports, &unused, false), 0) << err << logText();
  for (size_t i = 0; i < sims.size(); ++i) {
    const SimSnapshot after = sims[i]->Snapshot();
    EXPECT_EQ(after.versionText, "HR 1.38") << ports[i];
    EXPECT_EQ(after.settings, before[i]) << ports[i];
    EXPECT_TRUE(after.violations.empty()) << ports[i];
    // A line per phase change names the port, the instrument and its serial number.
    EXPECT_NE(err.find(ports[i] + ": HandRead HR-00" + std::to_string(i + 1) + " | Uploading new firmware code..."),
              std::string::npos)
        << err;
    // The summary has the port's row; the log marks the run's lines.
    const std::string row = Row(ports[i]);
    for (const std::string& cell : {"HandRead HR-00" + std::to_string(i + 1) + " ", std::string(" 1.37 "),
                                     std::string(" 1.38 "), std::string(" updated")}) {
      EXPECT_NE(row.find(cell), std::string::npos) << cell << " in " << out;
    }
    EXPECT_NE(logText().find("[" + ports[i] + "] OrvaBSL Host: Finished updating device in"), std::string::npos);
    OrvaSerial probe(nullptr);
    EXPECT_EQ(probe.DSOpen(ports[i], 9600), 1);
  }
  EXPECT_EQ(out.rfind("Port", 0), 0u) << out;
  // No backup or port record is left behind.
  for (const std::string& port : ports) EXPECT_FALSE(Exists(File("HandRead.port-" + FileNamePart(port) + ".backup")));
  for (const char* sn : {"HR-001", "HR-002", "HR-003", "HR-004"}) {
    EXPECT_FALSE(Exists(File(std::string("HandRead.") + sn + ".settings.txt")));
  }
}

TEST_F(ParallelUpdateTest, ARunCutOffMidUploadLeavesTheOthersAndIsCompletedFromItsPortsBackup) {
  const std::string good = Plug("HR-101").SlavePath();
  OrvaSim& cut = Plug("HR-102", [](SimOptions& o) { o.faults.cutAfterFrames = 200; });
  const std::vector<SettingValue> before = cut.Snapshot().settings;
  nlohmann::json report;
  EXPECT_EQ(Update({good, cut.SlavePath()}, &report), 1) << err;
  ASSERT_EQ(report["runs"].size(), 2u) << out;
  EXPECT_EQ(report["result"], -21);
  EXPECT_EQ(report["runs"][0]["port"], good);
  EXPECT_EQ(report["runs"][0]["result"], 1);
  EXPECT_EQ(report["runs"][0]["newVersion"], 138);
  EXPECT_EQ(report["runs"][1]["port"], cut.SlavePath());
  EXPECT_EQ(report["runs"][1]["result"], -21);
  EXPECT_EQ(report["runs"][1]["serialNumber"], "HR-102");
  EXPECT_EQ(report["runs"][1]["boxes"].back()["title"], "Firmware Upload Error");
  EXPECT_EQ(sims[0]->Snapshot().versionText, "HR 1.38");

  // The cut instrument's backup carries its serial number; its port's
  // journal names it first (as an earlier build reads it) and says the
  // erase had begun.
  const std::string backup = File("HandRead.HR-102.settings.txt");
  const std::string journal = File("HandRead.port-" + FileNamePart(cut.SlavePath()) + ".backup");
  ASSERT_TRUE(Exists(backup));
  const std::string text = ReadWholeFile(journal);
  EXPECT_EQ(text.rfind("HandRead.HR-102.settings.txt\nserial=HR-102\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nstep=erase begun\n"), std::string::npos) << text;

  // The next run on that port finds the loader running, no serial number to
  // read, and restores from the recorded backup.
  cut.PowerCycle();
  ASSERT_EQ(Update({cut.SlavePath()}, &report), 0) << err << logText();
  EXPECT_EQ(cut.Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(cut.Snapshot().settings, before);
  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(Exists(journal));
}

// Two instruments that claim one serial number must not share a backup: a
// run's capture would move the other's aside, and its success would delete
// the file the other still needs. Both runs fail after their capture here,
// so each backup must still be there for its own port.
TEST_F(ParallelUpdateTest, InstrumentsWithOneSerialNumberKeepTheirBackupsApart) {
  OrvaSim& corrupt = Plug("HR-777", [](SimOptions& o) { o.faults.corruptPosts = 1; });
  OrvaSim& cut = Plug("HR-777", [](SimOptions& o) { o.faults.cutAfterFrames = 200; });
  const std::vector<SettingValue> before = cut.Snapshot().settings;
  nlohmann::json report;
  EXPECT_EQ(Update({corrupt.SlavePath(), cut.SlavePath()}, &report), 1) << err;
  EXPECT_EQ(report["runs"][0]["result"], -1);
  EXPECT_EQ(report["runs"][1]["result"], -21);
  std::vector<std::string> backups;
  for (const OrvaSim* sim : {&corrupt, &cut}) {
    const std::string record = File("HandRead.port-" + FileNamePart(sim->SlavePath()) + ".backup");
    const std::string name = ReadWholeFile(record);
    backups.push_back(File(name.substr(0, name.find('\n'))));
    EXPECT_TRUE(Exists(backups.back())) << backups.back();
  }
  EXPECT_NE(backups[0], backups[1]);
  for (const auto& run : report["runs"]) {
    for (const auto& box : run["boxes"]) EXPECT_NE(box["title"], "Earlier Settings Kept");
  }
  EXPECT_NE(logText().find("Another port's instrument has the serial number HR-777"), std::string::npos);

  // The cut one is completed from its own backup.
  cut.PowerCycle();
  ASSERT_EQ(Update({cut.SlavePath()}, &report), 0) << err << logText();
  EXPECT_EQ(cut.Snapshot().settings, before);
  EXPECT_FALSE(Exists(backups[1]));
}

TEST_F(ParallelUpdateTest, ABusyPortAndASilentPortFailAloneWithTheirOwnMessages) {
  const std::string good = Plug("HR-201").SlavePath();
  const std::string busy = Plug("HR-202").SlavePath();
  OrvaSerial holder(nullptr);
  ASSERT_EQ(holder.DSOpen(busy, 9600), 1);
  PtyPair silent;
  ASSERT_TRUE(silent.ok());

  nlohmann::json report;
  EXPECT_EQ(Update({good, busy, silent.slavePath()}, &report), 1) << err;
  ASSERT_EQ(report["runs"].size(), 3u) << out;
  EXPECT_EQ(report["runs"][0]["result"], 1);
  EXPECT_EQ(report["runs"][1]["result"], kUpdateNoConnection);
  EXPECT_NE(LastBox(report["runs"][1]).find("is already in use by another application"), std::string::npos);
  EXPECT_EQ(report["runs"][2]["result"], kUpdateNoConnection);
  EXPECT_NE(LastBox(report["runs"][2]).find("is unable to log into to your HandRead"), std::string::npos);
  EXPECT_EQ(report["result"], kUpdateNoConnection);
  EXPECT_EQ(sims[0]->Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(sims[1]->Snapshot().versionText, "HR 1.37");
}

TEST_F(ParallelUpdateTest, AllPortsUpdatesTheListedPortsWhereAnInstrumentAnswers) {
  FakeMachine machine;
  EXPECT_EQ(Cli({"update", "--all-ports"}, true, machine.options()), 1);
  EXPECT_EQ(nlohmann::json::parse(out)["error"], "no instrument answers on any port");

  machine.plugTerminal("ttyUSB0", Plug("HR-501").SlavePath());
  PtyPair silent;
  ASSERT_TRUE(silent.ok());
  machine.plugTerminal("ttyUSB1", silent.slavePath());
  const std::string busy = Plug("HR-502").SlavePath();
  machine.plugTerminal("ttyUSB2", busy);
  OrvaSerial holder(nullptr);
  ASSERT_EQ(holder.DSOpen(busy, 9600), 1);
  machine.plugTerminal("ttyUSB3", Plug("HR-503").SlavePath());

  ASSERT_EQ(Cli({"update", "--all-ports"}, true, machine.options()), 0) << err << out;
  const nlohmann::json report = nlohmann::json::parse(out);
  ASSERT_EQ(report["runs"].size(), 2u) << out;
  EXPECT_EQ(report["runs"][0]["port"], machine.devPath("ttyUSB0"));
  EXPECT_EQ(report["runs"][1]["port"], machine.devPath("ttyUSB3"));
  EXPECT_EQ(sims[0]->Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(sims[1]->Snapshot().versionText, "HR 1.37");
  EXPECT_EQ(sims[2]->Snapshot().versionText, "HR 1.38");
}

// An instrument another kind's interrupted update left in its loader (at
// that kind's loader rate) counts as an instrument of the firmware file's
// kind, and the run completes it.
TEST_F(ParallelUpdateTest, AllPortsFindsALoaderLeftRunningAtTheFirmwareFilesRate) {
  FakeMachine machine;
  machine.plugTerminal("ttyUSB0", Plug("HG9-1", [](SimOptions& o) {
                                    o.type = kTypeHG9;
                                    o.version = "2.05";
                                    o.faults.startInLoader = true;
                                  }).SlavePath());
  const std::string image = WriteKindImageFile(dir.file("HG9 2.10.txt"), kTypeHG9, "HG9 2.10");
  // No backup of it is on this computer: the firmware goes in, without
  // settings, and the exit status says so.
  ASSERT_EQ(Cli({"update", "--all-ports", "--rep", "--yes", "--firmware", image}, true, machine.options()), 3)
      << err << out << logText();
  const nlohmann::json report = nlohmann::json::parse(out);
  ASSERT_EQ(report["runs"].size(), 1u) << out;
  EXPECT_EQ(report["runs"][0]["settingsRestored"], "none");
  EXPECT_EQ(sims[0]->Snapshot().versionText, "HG9 2.10");
}

TEST_F(ParallelUpdateTest, PortsAreGivenOnceAndANewSerialNumberNamesOneInstrument) {
  EXPECT_EQ(Cli({"update", "--port", "pts/1", "--port", "pts/1"}), 2);
  EXPECT_NE(err.find("each --port may be given once"), std::string::npos) << err;
  EXPECT_EQ(Cli({"update", "--port", "pts/1", "--port", "pts/2", "--factory", "--new-sn", "A1"}), 2);
  EXPECT_NE(err.find("--new-sn names one instrument"), std::string::npos) << err;
  EXPECT_EQ(Cli({"update"}), 2);
  EXPECT_EQ(Cli({"update", "--port", "pts/1", "--all-ports"}), 2);
}

}  // namespace
