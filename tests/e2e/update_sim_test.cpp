// orvabsl-cli update, run in-process, against virtual instruments: whole
// updates of several kinds, and a fault at each phase of the update, each
// ending with its message, a released port and an instrument that the next
// run completes. The instrument answers on a port in memory, but for the
// Ctrl-C cases: another thread watches the upload to send the signal, so
// the instrument is on a pseudo-terminal in real time.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "config_folder.h"
#include "files.h"
#include "kind_image_file.h"
#include "orva_serial.h"
#include "sim_session_fixture.h"
#include "updater_app.h"

void PrintTo(const SettingValue& setting, std::ostream* out) {
  *out << setting.key << "=";
  for (const std::string& value : setting.values) *out << "[" << value << "]";
}

namespace {

// The settings among `keys` (all of `before` when empty, less `except`) hold
// in `after` what they held in `before`.
void ExpectSettingsKept(const std::vector<SettingValue>& before, const std::vector<SettingValue>& after,
                        const std::vector<std::string>& keys = {}, const std::vector<std::string>& except = {}) {
  for (const SettingValue& setting : before) {
    if (!keys.empty() && std::find(keys.begin(), keys.end(), setting.key) == keys.end()) continue;
    if (std::find(except.begin(), except.end(), setting.key) != except.end()) continue;
    auto found = std::find_if(after.begin(), after.end(), [&](const SettingValue& s) { return s.key == setting.key; });
    ASSERT_NE(found, after.end()) << setting.key;
    EXPECT_EQ(*found, setting);
  }
}

class UpdateSimTest : public SimSessionTest {
 protected:
  std::string dataDir = dir.file("data");
  // The run names its backup after the instrument's serial number.
  std::string backupPath = dataDir + "/HandRead.HR1-04417.settings.txt";
  std::string err;

  TestConfigFolder config{dir.file("config")};  // the credential key goes to the test's folder, never the user's

  void Plug(SimOptions options) {
    if (pseudoTerminal) options.timeScale = 0.05;  // restarts kept as short as the pauses
    StartSim(options);
  }
  int Cli(std::vector<std::string> args, nlohmann::json* report) {
    args.insert(args.begin(), {"--json", "--log", logPath});
    const CliOutcome outcome = RunCliOnEmptyMachine(dir, dataDir, std::move(args), &linkClock());
    err = outcome.err;
    if (!outcome.out.empty()) *report = nlohmann::json::parse(outcome.out);
    return outcome.status;
  }
  int Update(nlohmann::json* report, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"update", "--port", sim->PortName()};
    args.insert(args.end(), more.begin(), more.end());
    return Cli(args, report);
  }
  std::vector<std::string> Titles(const nlohmann::json& report) const {
    std::vector<std::string> titles;
    for (const auto& box : report["boxes"]) titles.push_back(box["title"]);
    return titles;
  }
  // Nothing holds the instrument's port any more.
  void ExpectPortReleased() {
    OrvaSerial probe(nullptr, &linkClock());
    EXPECT_EQ(probe.DSOpen(sim->PortName(), 9600), 1);
  }
  // A firmware file for `type` whose image reports `versionText` once it
  // runs, named as the file mode wants it: "<versionText>.txt".
  std::string KindImageFile(int type, const std::string& versionText) {
    return WriteKindImageFile(dir.file(versionText + ".txt"), type, versionText);
  }
  bool exists(const std::string& path) const {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
  }
};

// ---- Whole updates

TEST_F(UpdateSimTest, AHandReadIsUpdatedWithItsSettingsIntact) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeHR, "1.37")));
  const std::vector<SettingValue> before = sim->Snapshot().settings;
  nlohmann::json report;
  ASSERT_EQ(Update(&report), 0) << err << logText();
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(report["identity"]["name"], "HandRead");
  EXPECT_EQ(report["identity"]["version"], 137);  // the instrument as it was found
  EXPECT_EQ(report["newVersion"], 138);
  EXPECT_TRUE(report["seconds"].is_number());
  EXPECT_EQ(Titles(report), std::vector<std::string>{"Data Erase Warning"});
  const SimSnapshot after = sim->Snapshot();
  EXPECT_EQ(after.versionText, "HR 1.38");
  EXPECT_TRUE(after.violations.empty());
  EXPECT_EQ(after.settings, before);
  EXPECT_GE(after.dataErases, 1u);
  EXPECT_FALSE(exists(backupPath));
  EXPECT_NE(err.find("Status: Successfully updated firmware in "), std::string::npos);
  ExpectPortReleased();
}

TEST_F(UpdateSimTest, AnotherKindNeedsFileModeAndItsOwnFirmwareFile) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeTL30, "")));
  nlohmann::json report;
  EXPECT_EQ(Update(&report), 1);
  EXPECT_EQ(report["result"], kUpdateWrongDevice);
  EXPECT_EQ(Titles(report), (std::vector<std::string>{"Data Erase Warning", "Wrong Device"}));
  EXPECT_EQ(sim->Snapshot().mode, "firmware");
  ExpectPortReleased();
}

TEST_F(UpdateSimTest, ALoggerIsUpdatedFromAFirmwareFileWithItsSettingsIntact) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeTL30, "")));
  const std::vector<SettingValue> before = sim->Snapshot().settings;
  nlohmann::json report;
  // Some settings have no command in the new firmware: the update says so
  // and ends with its own exit status.
  ASSERT_EQ(Update(&report, {"--rep", "--yes", "--firmware", KindImageFile(kTypeTL30, "TL30 9.10")}), 3)
      << err << logText();
  EXPECT_EQ(report["settingsRestored"], "some");
  EXPECT_EQ(sim->Snapshot().versionText, "TL30 9.10");
  // The newer firmware adds settings of its own; the old ones are back, but
  // for what this logger has no command for (it has no modem) and what a
  // logger keeps of its own (its hardware trait, its build).
  ExpectSettingsKept(before, sim->Snapshot().settings, {},
                     {"trait", "build", "apn", "user", "passwd", "host", "authkey", "ipport"});
  EXPECT_FALSE(exists(dataDir + "/Tl30.settings.txt"));
}

TEST_F(UpdateSimTest, AHygra9LogsInAndIsUpdatedInsideItsFirmwareRange) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeHG9, "2.05")));
  const std::vector<SettingValue> before = sim->Snapshot().settings;
  nlohmann::json report;
  ASSERT_EQ(Update(&report, {"--rep", "--firmware", KindImageFile(kTypeHG9, "HG9 2.10")}), 0) << err << logText();
  EXPECT_EQ(sim->Snapshot().versionText, "HG9 2.10");
  // What a Hygra 9's capture reads comes back.
  ExpectSettingsKept(before, sim->Snapshot().settings, {"sn", "config", "tadj", "pvuser", "user", "eqn"});
  EXPECT_EQ(logText().find("7392"), std::string::npos);  // the access code never reaches the log
}

TEST_F(UpdateSimTest, AHygra9BelowItsFirmwareRangeIsRefusedUnlessTheUserForcesIt) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeHG9, "2.01")));
  nlohmann::json report;
  ASSERT_EQ(Update(&report, {"--rep", "--firmware", KindImageFile(kTypeHG9, "HG9 2.10")}), 1) << err;
  EXPECT_EQ(report["result"], kUpdateNotAccepted);
  ASSERT_EQ(report["boxes"].back()["title"], "Wrong Firmware Version");
  EXPECT_EQ(report["boxes"].back()["kind"], "ask");
  EXPECT_EQ(report["boxes"].back()["text"],
            "The HandRead Firmware Updater doesn't support this Hygra 9\nrunning version 2.01.\n\n"
            "This updater only works with firmware version 2.02 (or newer).\n\n"
            "Click OK to force the update anyway.\nClick CANCEL to quit the updater.");
  EXPECT_EQ(sim->Snapshot().versionText, "HG9 2.01");
}

// ---- Runs cut off in the loader, and instruments the updater cannot take

// An instrument left in its loader by a cut-off update is completed by the
// next run, whether its loader runs at this build's loader rate or at
// another kind's.
TEST_F(UpdateSimTest, AnInstrumentLeftInItsLoaderIsCompletedByTheNextRun) {
  struct Case {
    const char* what;
    int type;
    const char* version;
    std::vector<std::string> image;  // what the run loads: the built-in image when empty
    const char* expectedVersion;
  } cases[] = {
      {"HandRead (loader at 9600)", kTypeHR, "1.37", {}, "HR 1.38"},
      {"Hygra 9 (loader at 57600)", kTypeHG9, "2.05", {"HG9", "2.10"}, "HG9 2.10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Plug(Kind(c.type, c.version, [](SimOptions& o) { o.faults.startInLoader = true; })));
    std::vector<std::string> more{"--yes"};
    if (!c.image.empty()) {
      more.insert(more.end(), {"--rep", "--firmware", KindImageFile(c.type, c.image[0] + " " + c.image[1])});
    }
    // No backup is left on this computer: the update completes without
    // settings, and says so.
    nlohmann::json report;
    ASSERT_EQ(Update(&report, more), 3) << err << logText();
    EXPECT_EQ(report["settingsRestored"], "none");
    EXPECT_NE(logText().find("continuing an interrupted update"), std::string::npos);
    EXPECT_EQ(sim->Snapshot().mode, "firmware");
    EXPECT_EQ(sim->Snapshot().versionText, c.expectedVersion);
    ExpectPortReleased();
  }
}

// A Tl3 with firmware too old for a session (it knows no "get -ver") is not
// taken, and the message says the updater could not log into it, not that
// some other program holds the port; the port is free afterwards.
TEST_F(UpdateSimTest, AnOldTl3IsALoginFailureNotABusyPort) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeTL3, "1.05", [](SimOptions& o) { o.oldFirmware = true; })));
  nlohmann::json report;
  EXPECT_EQ(Update(&report, {"--rep", "--yes", "--firmware", KindImageFile(kTypeTL3, "TL3 1.70")}), 1) << err;
  ASSERT_EQ(Titles(report).back(), "Connection Error") << report.dump() << logText();
  const std::string text = report["boxes"].back()["text"];
  EXPECT_EQ(text.rfind("The HandRead Firmware Updater is unable to log into to your Tl3\n on Comm Port", 0), 0u)
      << text << logText();
  EXPECT_EQ(text.find("in use"), std::string::npos) << text;
  EXPECT_EQ(sim->Snapshot().versionText, "TL3 1.05");
  ExpectPortReleased();
}

// ---- Ctrl-C is the window's close

class UpdateInterruptTest : public UpdateSimTest, public ::testing::WithParamInterface<int> {
 protected:
  UpdateInterruptTest() { pseudoTerminal = true; }
};

TEST_P(UpdateInterruptTest, OnePressIsRefusedAndASecondStopsTheRunAtItsNextStep) {
  const int presses = GetParam();
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeHR, "1.37")));
  const std::vector<SettingValue> before = sim->Snapshot().settings;
  // Ctrl-C while the firmware is uploaded, a second one soon after.
  std::thread user([&] {
    for (int press = 0; press < presses; ++press) {
      const uint32_t frames = 20 + 20 * static_cast<uint32_t>(press);
      if (!sim->WaitFor([frames](const SimSnapshot& s) { return s.writeFrames > frames; }, 20000)) return;
      kill(getpid(), SIGINT);
    }
  });
  nlohmann::json report;
  const int status = Update(&report);
  user.join();
  const std::vector<std::string> titles = Titles(report);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Don't Quit Now!"), titles.end()) << err;
  if (presses == 1) {
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");
    return;
  }
  EXPECT_EQ(report["result"], kBSLCancelled) << err;
  EXPECT_EQ(report["stopped"], true);
  EXPECT_NE(err.find("a second Ctrl-C: the update stops at its next step"), std::string::npos) << err;
  EXPECT_EQ(sim->Snapshot().mode.rfind("loader", 0), 0u);
  ExpectPortReleased();
  // The next run completes the update from the loader, with the settings.
  ASSERT_EQ(Update(&report), 0) << err << logText();
  EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(sim->Snapshot().settings, before);
}

INSTANTIATE_TEST_SUITE_P(Presses, UpdateInterruptTest, ::testing::Values(1, 2));

TEST_F(UpdateSimTest, FactoryModeGivesANewSerialNumberAndKeepsTheStoredData) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeHR, "1.37")));
  const std::vector<SettingValue> before = sim->Snapshot().settings;
  nlohmann::json report;
  ASSERT_EQ(Update(&report, {"--factory", "--new-sn", "HR9-00001", "--dont-erase-data"}), 0) << err;
  const SimSnapshot after = sim->Snapshot();
  EXPECT_EQ(after.Setting("sn"), "HR9-00001");
  EXPECT_EQ(after.dataErases, 0u);
  EXPECT_EQ(err.find("Erasing old data"), std::string::npos);
  ExpectSettingsKept(before, after.settings, {}, {"sn"});
}

// ---- Usage

TEST_F(UpdateSimTest, FactoryCommandsWithoutFactoryModeAreUsageErrors) {
  nlohmann::json report;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"update", "--port", "pts/0", "--new-sn", "A1"},
        std::vector<std::string>{"update", "--port", "pts/0", "--dont-erase-data", "--rep"},
        std::vector<std::string>{"update", "--port", "pts/0", "--firmware", "x.txt"},
        std::vector<std::string>{"update", "--port", "pts/0", "--factory", "--new-sn", "SIXTEEN-CHARS-01"},
        std::vector<std::string>{"update", "--port", "pts/0", "--factory", "--new-sn", "A 1"}}) {
    EXPECT_EQ(Cli(args, &report), 2) << args.back();
    EXPECT_FALSE(err.empty());
  }
}

TEST_F(UpdateSimTest, ABadAccessCodeOrBootWordIsAnErrorBeforeAnythingIsSent) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeHR, "1.37")));
  nlohmann::json report;
  for (const char* variable : {"ORVABSL_ACCESS_CODE", "ORVABSL_BOOT_WORD"}) {
    ::setenv(variable, "12x", 1);
    EXPECT_EQ(Update(&report), 1);
    ::unsetenv(variable);
    EXPECT_EQ(report["result"], -11);
    EXPECT_NE(report["error"].get<std::string>().find(variable), std::string::npos);
  }
  EXPECT_EQ(sim->Snapshot().hostOpens, 0u);
}

// ---- A fault at each phase

struct FaultCase {
  const char* name;
  void (*fault)(SimOptions&);
  std::vector<std::string> arguments;
  int32_t result;
  const char* title;     // the last box
  const char* textPart;  // in that box's text
  bool backupKept;       // the backup file stays for the next run
  // The fault stays with the instrument: the next run meets it again, so the
  // test checks that the instrument kept its firmware or its settings.
  bool faultStays;
  // The run failed after the erase began: the next run continues it from
  // the port's journal with this run's backup.
  bool nextRunResumes;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class UpdateFaultTest : public UpdateSimTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UpdateFaultTest, EndsWithItsMessageAReleasedPortAndAnInstrumentTheNextRunCompletes) {
  const FaultCase& c = GetParam();
  SimOptions options = Kind(kTypeHR, "1.37");
  c.fault(options);
  ASSERT_NO_FATAL_FAILURE(Plug(options));
  const std::vector<SettingValue> before = sim->Snapshot().settings;

  nlohmann::json report;
  const int status = Update(&report, c.arguments);
  EXPECT_EQ(report["result"], c.result) << err;
  // A success without all the settings has its own exit status.
  EXPECT_EQ(status, c.result > 0 ? (c.backupKept ? 3 : 0) : 1);
  ASSERT_FALSE(report["boxes"].empty());
  EXPECT_EQ(report["boxes"].back()["title"], c.title) << err;
  EXPECT_NE(report["boxes"].back()["text"].get<std::string>().find(c.textPart), std::string::npos)
      << report["boxes"].back()["text"];
  EXPECT_EQ(exists(backupPath), c.backupKept);
  ExpectPortReleased();

  if (c.faultStays) {
    EXPECT_EQ(sim->Snapshot().settings, before);
    return;
  }
  // The next run (the faults that count have passed) completes the job.
  if (sim->Snapshot().cableCut) sim->PowerCycle();
  nlohmann::json next;
  ASSERT_EQ(Update(&next), 0) << err << logText();
  EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(next.value("resumed", false), c.nextRunResumes) << next.dump();
  EXPECT_FALSE(next.contains("backup")) << next.dump();
  EXPECT_EQ(next["settingsRestored"], "all");
  EXPECT_EQ(sim->Snapshot().settings, before);
}

const FaultCase kFaults[] = {
    {"Identify", [](SimOptions& o) { o.type = kTypeTQ; }, {}, kUpdateWrongDevice, "Wrong Device",
     "however, it found a Tharn Q9", false, true, false},
    {"Boot", [](SimOptions& o) { o.faults.noLoader = true; }, {}, kBSLNoLoader, "Firmware Loader Error",
     "This HandRead does not have a working firmware loader.", true, true, false},
    {"Erase", [](SimOptions& o) {
       o.faults.refuseFrame = 5;
       o.faults.refuseCount = 3;
     }, {}, -1, "Firmware Erase Error", "[Error -1]", true, false, true},
    {"Upload", [](SimOptions& o) { o.faults.cutAfterFrames = 200; }, {}, -21, "Firmware Upload Error",
     "encountered an error working with your HandRead", true, false, true},
    {"Post", [](SimOptions& o) { o.faults.corruptPosts = 1; }, {}, -1, "Firmware Error",
     "The new firmware for your HandRead is corrupt!", true, false, true},
    {"Restore", [](SimOptions& o) { o.faults.refusedSets = 3; }, {}, 1, "Settings Error",
     "failed to restore some of the settings for your HandRead", true, false, true},
    {"EraseData", [](SimOptions& o) { o.faults.dataFlashFail = true; }, {}, -65, "Data Erase Error",
     "unable to erase the data in your HandReadbecause the data storage chip", true, true, false},
};

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Phases, UpdateFaultTest, ::testing::ValuesIn(kFaults), FaultName);

// ---- After a run that failed once the instrument was erased

TEST_F(UpdateSimTest, TheNextRunContinuesFromThePortsJournalInsteadOfCapturingTheErasedSettings) {
  SimOptions options = Kind(kTypeHR, "1.37");
  options.faults.corruptPosts = 1;
  ASSERT_NO_FATAL_FAILURE(Plug(options));
  const std::vector<SettingValue> before = sim->Snapshot().settings;
  nlohmann::json report;
  ASSERT_EQ(Update(&report), 1);
  ASSERT_TRUE(exists(backupPath));

  // The settings were erased with the flash: the next run reads them from
  // the backup the journal names, not from the instrument.
  ASSERT_EQ(Update(&report), 0) << err;
  EXPECT_TRUE(report.value("resumed", false)) << report.dump();
  EXPECT_FALSE(report.contains("backup")) << report.dump();
  const std::vector<std::string> titles = Titles(report);
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Earlier Settings Kept"), titles.end());
  EXPECT_NE(logText().find("Continuing the update of HandRead HR1-04417 that stopped at \"firmware restarted\""),
            std::string::npos) << logText();
  EXPECT_EQ(sim->Snapshot().settings, before);
  // Nothing of either run is left but the port's lock.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".lock") == std::string::npos && name.find(".errors.txt") == std::string::npos) left.push_back(name);
  }
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(UpdateSimTest, ABackupOfOtherSettingsWithoutAJournalIsKeptAsideAndNamed) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeHR, "1.37")));
  nlohmann::json report;
  ASSERT_EQ(Cli({"settings", "save", "--port", sim->PortName(), "--out", backupPath}, &report), 0) << err;
  std::string earlier = ReadWholeFile(backupPath);
  earlier.replace(earlier.find("HR1-04417"), 9, "HR1-04417\"\r\nname=\"other");
  WriteWholeFile(backupPath, earlier);

  ASSERT_EQ(Update(&report), 0) << err;
  ASSERT_TRUE(report.contains("backup")) << report.dump();
  const std::string kept = report["backup"];
  EXPECT_EQ(kept.rfind(dataDir + "/HandRead.HR1-04417.settings.", 0), 0u);
  EXPECT_EQ(ReadWholeFile(kept), earlier);
  bool named = false;
  for (const auto& box : report["boxes"]) {
    if (box["title"] != "Earlier Settings Kept") continue;
    named = box["text"].get<std::string>().find("orvabsl-cli settings restore --port " + sim->PortName() +
                                                " --in \"" + kept + "\"") != std::string::npos;
  }
  EXPECT_TRUE(named) << report["boxes"].dump();
}

TEST_F(UpdateSimTest, AnUnchangedCaptureForgetsTheEarlierBackup) {
  ASSERT_NO_FATAL_FAILURE(Plug(Kind(kTypeHR, "1.37")));
  // A run that stopped before the erase left the file of the same settings.
  nlohmann::json report;
  ASSERT_EQ(Cli({"settings", "save", "--port", sim->PortName(), "--out", backupPath}, &report), 0) << err;
  ASSERT_EQ(Update(&report), 0) << err;
  EXPECT_FALSE(report.contains("backup"));
  const std::vector<std::string> titles = Titles(report);
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Earlier Settings Kept"), titles.end());
  EXPECT_FALSE(exists(backupPath));
}

}  // namespace
