// orvabsl-cli settings save and restore, run in-process, against virtual
// instruments whose information flash is erased in between.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "config_folder.h"
#include "sim_session_fixture.h"

namespace {

// Saves an instrument's settings to a file through the command line, then restores them to the
// same or another virtual instrument and compares simulator snapshots. Save and Restore build on
// Run and share settingsPath, so a restore reads whatever the last save in that test wrote.
// StartSim has to come first, since both take the port name from the current simulator. Starting
// another simulator between the two calls offers one instrument's file to another.
class CliSettingsSimTest : public SimSessionTest {
 protected:
  std::string settingsPath = dir.file("backup.settings.txt");

  TestConfigFolder config{dir.file("config")};  // the credential key goes to the test's folder, never the user's

  // Runs "orvabsl-cli settings <args>" with JSON output into `report`, or
  // (without a report) with text output into `text`.
  int Run(std::vector<std::string> args, nlohmann::json* report, std::string* text = nullptr) {
    // Both inserts go to the front, so the finished order is --json, --log with its path,
    // settings, and then the caller's words. The global options thus stand before the command
    // name.
    args.insert(args.begin(), {"--log", logPath, "settings"});
    if (report) args.insert(args.begin(), "--json");
    const CliOutcome outcome = RunCliOnEmptyMachine(dir, dir.file("data"), std::move(args), &linkClock());
    if (report) *report = nlohmann::json::parse(outcome.out);
    if (text) *text = outcome.out;
    return outcome.status;
  }
  int Save(nlohmann::json* report) { return Run({"save", "--port", sim->PortName(), "--out", settingsPath}, report); }
  int Restore(nlohmann::json* report, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"restore", "--port", sim->PortName(), "--in", settingsPath};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args, report);
  }
};

TEST_F(CliSettingsSimTest, HandReadRoundTripThroughAnInformationFlashErase) {
  ASSERT_NO_FATAL_FAILURE(StartSim(Kind(kTypeHR, "")));
  // Taken before the save and the erase, as the reference that the restored settings must match.
  const std::vector<SettingValue> original = sim->Snapshot().settings;
  nlohmann::json report;
  ASSERT_EQ(Save(&report), 0) << report.dump() << logText();
  EXPECT_EQ(report["save"], 1);
  EXPECT_EQ(report["identity"]["type"], kTypeHR);
  EXPECT_EQ(report["disconnect"], 1);

  ASSERT_NO_FATAL_FAILURE(EraseInformationFlash());
  // Shows that the erase took effect. Without it the comparison below would also pass if neither
  // the erase nor the restore had done anything.
  ASSERT_EQ(sim->Snapshot().Setting("sn"), "");

  ASSERT_EQ(Restore(&report), 0) << report.dump() << logText();
  EXPECT_EQ(report["restore"], 1);
  const std::vector<SettingValue> restored = sim->Snapshot().settings;
  // The loop indexes both vectors by the same i, so a size mismatch has to end the test here.
  ASSERT_EQ(restored.size(), original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    EXPECT_EQ(restored[i].key, original[i].key);
    EXPECT_EQ(restored[i].values, original[i].values) << original[i].key;
  }
}

TEST_F(CliSettingsSimTest, CloneToALoggerWithANewSerialNumber) {
  ASSERT_NO_FATAL_FAILURE(StartSim(Kind(kTypeRB, "")));
  // The clone must differ from its source in serial number alone, so the name is kept to show that
  // it came back from the file.
  const std::string name = sim->Snapshot().Setting("name");
  nlohmann::json report;
  ASSERT_EQ(Save(&report), 0) << report.dump() << logText();
  ASSERT_NO_FATAL_FAILURE(EraseInformationFlash());
  ASSERT_EQ(Restore(&report, {"--new-sn", "RB-77777"}), 0) << report.dump() << logText();
  EXPECT_EQ(sim->Snapshot().Setting("sn"), "RB-77777");
  EXPECT_EQ(report["newSerialNumberApplied"], true);
  EXPECT_EQ(sim->Snapshot().Setting("name"), name);
}

TEST_F(CliSettingsSimTest, RefusedFilesChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(StartSim(Kind(kTypeHR, "")));
  nlohmann::json report;
  ASSERT_EQ(Save(&report), 0) << report.dump() << logText();

  // An HR file offered to a logger, and a file that is not there.
  ASSERT_NO_FATAL_FAILURE(StartSim(Kind(kTypeTL30, "")));
  // The simulator is now a TL30 while settingsPath still holds the HandRead's file. This snapshot
  // is the state that both refused restores must leave alone.
  const std::vector<SettingValue> before = sim->Snapshot().settings;
  EXPECT_EQ(Restore(&report), 1) << report.dump();
  // The file is refused with its own code after the port was opened, so the session still has to
  // report a clean disconnect.
  EXPECT_EQ(report["restore"], -30);
  EXPECT_EQ(report["disconnect"], 1);
  // With the file gone, the same restore call now meets the second case, a path that cannot be
  // read, and reports -102 in place of -30.
  std::remove(settingsPath.c_str());
  EXPECT_EQ(Restore(&report), 1) << report.dump();
  EXPECT_EQ(report["restore"], -102);
  EXPECT_TRUE(logged("DPRestoreInfo received error -102 trying to read device settings from " + settingsPath));
  const std::vector<SettingValue> after = sim->Snapshot().settings;
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].values, before[i].values) << before[i].key;
}

// A save that could read only some settings succeeds and says so.
TEST_F(CliSettingsSimTest, PartialSaveSaysSo) {
  SimOptions options = Kind(kTypeHR, "");
  // One failing setting is enough to make the save partial, yet the exit status stays 0 and save
  // stays 1. The partial flag is what tells the two outcomes apart.
  options.faults.failingRead = "-contr";
  ASSERT_NO_FATAL_FAILURE(StartSim(options));
  nlohmann::json report;
  ASSERT_EQ(Save(&report), 0) << report.dump() << logText();
  EXPECT_EQ(report["save"], 1);
  EXPECT_EQ(report["partial"], true);
  std::string text;
  // The same save again with no report pointer, which leaves out --json and so checks the wording
  // a person would see.
  ASSERT_EQ(Run({"save", "--port", sim->PortName(), "--out", settingsPath}, nullptr, &text), 0) << text;
  EXPECT_NE(text.find("partial: some settings could not be read"), std::string::npos) << text;

  // An instrument without the fault saves over the same path, which shows that partial is reported
  // as false and not merely left out.
  ASSERT_NO_FATAL_FAILURE(StartSim(Kind(kTypeHR, "")));
  ASSERT_EQ(Save(&report), 0) << report.dump() << logText();
  EXPECT_EQ(report["partial"], false);
}

// A logger with a device ID keeps its factory serial number: a new one
// given to the restore is reported as not applied.
TEST_F(CliSettingsSimTest, NewSerialNumberOnALoggerThatKeepsItsOwnIsReportedNotApplied) {
  ASSERT_NO_FATAL_FAILURE(StartSim(Kind(kTypeNX7, "")));
  const std::string serialNumber = sim->Snapshot().Setting("sn");
  nlohmann::json report;
  ASSERT_EQ(Save(&report), 0) << report.dump() << logText();
  ASSERT_EQ(Restore(&report, {"--new-sn", "NX7-99999"}), 0) << report.dump() << logText();
  EXPECT_EQ(report["newSerialNumberApplied"], false);
  std::string text;
  // The first restore checked the JSON field. This one repeats it as text, and the serial number
  // is compared after both.
  ASSERT_EQ(Run({"restore", "--port", sim->PortName(), "--in", settingsPath, "--new-sn", "NX7-99999"}, nullptr, &text),
            0)
      << text;
  EXPECT_NE(text.find("new serial number: not applied"), std::string::npos) << text;
  EXPECT_EQ(sim->Snapshot().Setting("sn"), serialNumber);
}

}  // namespace
