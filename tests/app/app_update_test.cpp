// The update run of the updater's logic against a virtual instrument on a
// port in memory: the checks before anything changes, the whole update, its
// progress, and the close guard during a run.
#include <algorithm>
#include <fstream>

#include "app_run_fixture.h"
#include "channel_options.h"
#include "files.h"
#include "orva_serial.h"

namespace {

// ---- Phase 1: each way a run ends before the instrument changes

struct RefusalCase {
  // Also the last part of the test's name, through CaseName(), so it must be unique in the table
  // and hold only letters, digits and underscores.
  const char* name;
  int type;
  const char* version;
  // Applied to the simulator's options before it is plugged in; null means no fault. A plain
  // function pointer is enough because the lambdas in the table capture nothing.
  void (*fault)(SimOptions&);
  std::vector<std::string> arguments;
  // The user's replies, queued in this order before the run starts.
  std::vector<AskAnswer> answers;
  int32_t result;
  // The titles of all boxes in the order shown, so an extra or a missing box fails the case too.
  std::vector<std::string> titles;
  // PORT in the text is replaced by the port's list entry, which is known only once the simulator
  // is running.
  const char* text;  // the last box's text
};

// Keeps a failed case's output to its name; GoogleTest would otherwise dump the bytes of the
// struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public AppRunTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, EndsWithItsBoxAndLeavesTheInstrumentAsItWas) {
  const RefusalCase& c = GetParam();
  // Start() comes before Plug(), because Plug() adds the simulator's port to the running updater's
  // list.
  Start(c.arguments);
  SimOptions options = Kind(c.type, c.version);
  if (c.fault) c.fault(options);
  Plug(options);
  for (AskAnswer answer : c.answers) window.answers.push_back(answer);

  EXPECT_EQ(Run(), c.result);
  EXPECT_EQ(window.Titles(), c.titles);
  // Stops the test here if no box came up, since back() on an empty vector is undefined.
  ASSERT_FALSE(window.boxes.empty());
  std::string text = c.text;
  const size_t port = text.find("PORT");
  // Four characters, the length of PORT, are replaced. The search is case-sensitive, so the "Comm
  // Port" in front of it is left alone.
  if (port != std::string::npos) text.replace(port, 4, PortText());
  EXPECT_EQ(window.boxes.back().text, text);
  // Back to idle: the status hidden, the bar at 0, Close the default button.
  EXPECT_FALSE(window.visible.count(WindowControl::statusText));
  EXPECT_EQ(window.progress, 0);
  EXPECT_EQ(window.defaultButton, WindowButton::btnClose);
  EXPECT_TRUE(window.buttonEnabled[WindowButton::btnStart]);
  EXPECT_TRUE(window.portListEnabled);
  EXPECT_FALSE(app->updating());
  // The label names the instrument this updater is for, even when the run found another type, as
  // in the two Wrong Device cases.
  EXPECT_EQ(window.labels[WindowLabel::lblConnect], "Connect HandRead to computer comm port.");
  // Nothing was erased: the instrument still runs its own firmware.
  EXPECT_EQ(sim->Snapshot().mode, "firmware");
  // The port is free for the next run.
  OrvaSerial probe(nullptr, &runClock);
  // DSOpen() returns 1 on success. A port that is still held cannot be opened a second time, so a
  // run that forgot to close it would fail here.
  EXPECT_EQ(probe.DSOpen(sim->PortName(), 9600), 1);
}

// Each row brings one obstacle. Versions are compared with the build's 1.38, so 1.39 counts as
// newer and 1.37 lets the other checks be reached. A battery at 9 percent is one below the lowest
// level that passes. Factory mode turns the wrong-device message into a question, and Cancel gives
// the same result as the plain refusal.
const RefusalCase kRefusals[] = {
    {"WrongDevice", kTypeTQ, "", nullptr, {"-rep"}, {}, kUpdateWrongDevice, {"Wrong Device"},
     "The HandRead Firmware Updater expected to find a HandRead;\nhowever, it found a Tharn Q9.\n\n"
     "This updater can not update a Tharn Q9."},
    {"WrongDeviceFactoryCancel", kTypeTQ, "", nullptr, {"-factory"}, {AskAnswer::kCancel}, kUpdateWrongDevice,
     {"Wrong Device"},
     "The HandRead Firmware Updater expected to find a HandRead;\nhowever, it found a Tharn Q9.\n\n"
     "This updater can not update a Tharn Q9.\n\n[Factory Mode Override: Click OK to load FW anyway]"},
    {"NewerFirmwareCancelled", kTypeHR, "1.39", nullptr, {}, {AskAnswer::kCancel}, kUpdateCancelled,
     {"Newer Firmware"},
     "The firmware in your HandRead\nis newer than the version in this updater.\n\n"
     "Are you sure you want to load older firmware."},
    {"HardwareRevisionC", kTypeHR, "1.37", [](SimOptions& o) { o.faults.hardwareRevision = 'C'; }, {}, {},
     kUpdateNotAccepted, {"Wrong Hardware Revision"},
     "The hardware revision of the connected HandRead is 'C'.\n\n"
     "This updater only works with HandRead hardware revision 'A' or 'B'."},
    {"BatteryNine", kTypeHR, "1.37", [](SimOptions& o) { o.faults.batteryPercent = 9; }, {}, {}, kUpdateBatteryLow,
     {"Batteries Too Low"},
     "The battery power is too low!\n\nPlease replace the batteries before running this updater."},
    {"VersionNotSupported", kTypeTL30, "1.02", nullptr, {}, {}, kUpdateNoConnection, {"Connection Error"},
     "The HandRead Firmware Updater does not support your Tl30\nrunning version 102."},
    {"EchoingDevice", kTypeHR, "1.37", [](SimOptions& o) { o.faults.echo = true; }, {}, {}, kUpdateNoConnection,
     {"Connection Error"},
     "The HandRead Firmware Updater is unable to connect to your unknown device\n on Comm Port \"PORT\".\n\n"
     "Please check your serial cable and Comm Port choice.\n\n"
     "Please verify the device connected is a \"HandRead\" and has a version of\nfirmware that supports updates."},
    {"SilentInstrument", kTypeHR, "1.37", [](SimOptions& o) { o.faults.silent = true; }, {}, {},
     kUpdateNoConnection, {"Connection Error"},
     "The HandRead Firmware Updater is unable to log into to your HandRead\n on Comm Port \"PORT\".\n\n"
     "Please try again or contact your Orvalis representative."},
};

// GoogleTest calls this for each row and appends the result to the test's name, giving for example
// Phase1/RefusalTest.…/BatteryNine.
std::string CaseName(const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Phase1, RefusalTest, ::testing::ValuesIn(kRefusals), CaseName);

TEST_F(AppRunTest, APortThatIsMissingOrHeldGetsItsOwnMessage) {
  Start();
  Plug(Kind(kTypeHR, "1.37"));
  const std::string display = PortText();
  // A second serial object takes the port first, standing in for another program that has it open.
  OrvaSerial holder(nullptr, &runClock);
  ASSERT_EQ(holder.DSOpen(sim->PortName(), 9600), 1);
  EXPECT_EQ(Run(), kUpdateNoConnection);
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"Connection Error"});
  // The message quotes the list's text, not the name used to open the port.
  EXPECT_EQ(window.boxes[0].text, "Comm Port \"" + display +
                                      "\" is already in use by another application.\n"
                                      "Please choose a new Comm Port to use or quit the application using this port.");
  holder.DSClose();

  // Cleared so that the second comparison of titles sees the boxes of the second run only.
  window.boxes.clear();
  // An added port becomes the selected one, so the next run tries this path, which does not exist,
  // instead of the simulator's port.
  app->AddExtraPort(dir.file("no-such-port"), "ttyUSB9 Gone");
  EXPECT_EQ(Run(), kUpdateNoConnection);
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"Connection Error"});
  EXPECT_EQ(window.boxes[0].text, "Comm Port \"ttyUSB9 Gone\" isn't available.\nPlease choose a new Comm Port to use.");
}

TEST_F(AppRunTest, ALoggerNeverSetUpAsksWhetherToGoOnWithoutItsSettings) {
  // Factory mode includes file mode, without which the firmware file below would be refused.
  Start({"-factory"});
  // The file's name makes TL30 the expected type; otherwise the run would end at the wrong-device
  // check before it reached the settings.
  const std::string file = dir.file("TL30 2.10.txt");
  std::ofstream(file, std::ios::binary) << ReadWholeFile(ORVA_TEST_FIRMWARE);
  ASSERT_EQ(app->OpenFirmwareFile(file), 1);
  Plug(Kind(kTypeTL30));
  // An erased information flash: the logger has no name, so nothing to save.
  sim->EraseInformationFlash();
  // The erase is complete only when the simulator counts it. A run started earlier could still
  // find the old settings.
  ASSERT_TRUE(sim->WaitFor([](const SimSnapshot& s) { return s.infoErases > 0; }, 2000));
  window.answers.push_back(AskAnswer::kCancel);
  // Cancel ends this run instead of reading the settings again within it: one box, the cancelled
  // result, and firmware that was not touched.
  EXPECT_EQ(Run(), kUpdateCancelled);
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"Settings Retrieve Error"});
  EXPECT_EQ(window.boxes[0].text,
            "The HandRead Firmware Updater could not retrieve the settings from your Tl30.\n"
            "This can happen when an intrument is new or doesn't have a serial number set yet.\n\n"
            "Click OK to continue loading new firmware.\nClick CANCEL to try retrieving the settings again.");
  EXPECT_EQ(sim->Snapshot().mode, "firmware");
}

// ---- The whole update

TEST_F(AppRunTest, AHandReadIsUpdatedWithItsSettingsAndTheBarFollowsTheRun) {
  Start();
  SimOptions options = Kind(kTypeHR, "1.37");
  options.faults.batteryPercent = 10;  // the lowest that passes
  Plug(options);
  // Taken before the run, because the update erases the memory that holds these settings.
  const std::vector<SettingValue> settingsBefore = sim->Snapshot().settings;

  EXPECT_EQ(Run(), kUpdateOk) << LogText();
  // The text after << is evaluated only when the check fails, which is when boxes has a first
  // element.
  EXPECT_TRUE(window.boxes.empty()) << window.boxes[0].text;
  const SimSnapshot after = sim->Snapshot();
  EXPECT_EQ(after.mode, "firmware");
  EXPECT_EQ(after.versionText, "HR 1.38");

  // The bar: +2 connected, +2 checked, 6 loader, +2, the erase steps, 21,
  // the upload, 92 restarted, +2 three times, then 100.
  const std::vector<int>& trail = window.progressTrail;
  // The next checks take five entries from each end, so a shorter trail has to stop the test
  // first.
  ASSERT_GE(trail.size(), 10u);
  EXPECT_EQ(std::vector<int>(trail.begin(), trail.begin() + 5), (std::vector<int>{0, 2, 4, 6, 8}));
  EXPECT_NE(std::find(trail.begin(), trail.end(), 21), trail.end());
  EXPECT_EQ(std::vector<int>(trail.end() - 5, trail.end()), (std::vector<int>{92, 94, 96, 98, 100}));
  const auto upload = std::find(trail.begin(), trail.end(), 21);
  // The entry just before 92 must be 90: the upload fills the bar from 21 up to 90, and the
  // restart then jumps to 92.
  EXPECT_EQ(*(std::find(trail.begin(), trail.end(), 92) - 1), 90);
  // If each whole value from 21 to 90 were shown once, 92 would stand 70 entries after 21. More
  // than 60 allows for a few skipped values but not for a bar that moves in jumps.
  EXPECT_GT(std::find(trail.begin(), trail.end(), 92) - upload, 60);

  const std::string status = window.labels[WindowLabel::statusText];
  EXPECT_EQ(status.rfind("Successfully updated firmware in ", 0), 0u) << status;
  // Nine is the length of " seconds." with its leading blank and the full stop; the number in
  // front of it varies and is not checked.
  EXPECT_EQ(status.substr(status.size() - 9), " seconds.");
  EXPECT_EQ(window.labels[WindowLabel::lblConnect], "You may disconnect your HandRead now.");
  EXPECT_EQ(window.defaultButton, WindowButton::btnClose);
  EXPECT_FALSE(window.busy);
  // These are the pauses the run asked for; the virtual clock recorded them without waiting.
  const std::vector<uint32_t> pauses = runClock.pauses();
  EXPECT_NE(std::find(pauses.begin(), pauses.end(), 2000u), pauses.end());  // the HandRead's restart delay
  // The backup file is gone after success; the log says how long it took.
  EXPECT_TRUE(ReadWholeFile(app->state().settingsFileName).empty());
  EXPECT_NE(LogText().find("OrvaBSL Host: Finished updating device in "), std::string::npos);
  // The erase took the settings; the restore brought every one back.
  EXPECT_GE(after.infoErases, 1u);
  EXPECT_EQ(after.settings, settingsBefore);
}

TEST_F(AppRunTest, AnInterruptedUpdateIsCompletedFromTheLoaderWithTheBackupFile) {
  Start();
  SimOptions options = Kind(kTypeHR, "1.37");
  // The connection is cut after 200 frames, far enough into the run for the upload to have begun,
  // as the title of the box shows.
  options.faults.cutAfterFrames = 200;
  Plug(options);
  EXPECT_LT(Run(), 0);
  ASSERT_FALSE(window.boxes.empty());
  EXPECT_EQ(window.boxes.back().title, "Firmware Upload Error");
  // After a failed upload the backup must still be there, since the settings in the instrument may
  // already be erased. A successful run removes it.
  const std::string backup = ReadWholeFile(app->state().settingsFileName);
  ASSERT_FALSE(backup.empty());

  // The next run finds the loader running and restores from the file.
  sim->PowerCycle();
  // With its firmware incomplete the instrument comes back in its loader. The mode is compared by
  // prefix, as text may follow the word "loader".
  ASSERT_TRUE(sim->WaitFor([](const SimSnapshot& s) { return s.mode.rfind("loader", 0) == 0; }, 2000));
  window.boxes.clear();
  EXPECT_EQ(Run(), kUpdateOk) << LogText();
  EXPECT_TRUE(window.boxes.empty()) << window.boxes[0].title;
  EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");
}

// The window asks before a backup no journal binds to the port goes into
// an instrument found in its loader: Cancel changes nothing and says how to
// complete the update later; OK restores the backup.
TEST_F(AppRunTest, TheWindowAsksBeforeABackupNotBoundToThePortIsRestored) {
  Start();
  // The backup is written directly through the protocol class, not by a run of the updater, so
  // nothing ties it to this port.
  const std::string plain = app->state().dataFolder + "/HandRead.settings.txt";
  Plug(Kind(kTypeHR, "1.37"));
  Orva_protocol saver(&app->log(), kDefaultAccessCode, &runClock);
  InstrumentIdentity identity{};
  ASSERT_GT(saver.DPConnect(sim->PortName().c_str(), kBaudCode9600, kDefaultSerialTries, &identity), 0);
  ASSERT_EQ(saver.DPSaveInfo(plain.c_str()), 1);
  // The port has to be released before the updater can open it.
  saver.DPDisconnect(true);
  const std::vector<SettingValue> saved = sim->Snapshot().settings;
  SimOptions options = Kind(kTypeHR, "1.37");
  // The instrument plugged in next has another serial number than the one in the backup. As it
  // starts in its loader, the user has to decide whether the backup belongs to it.
  options.serialNumber = "HR-OTHER";
  options.faults.startInLoader = true;
  Plug(options);

  window.answers = {AskAnswer::kCancel};
  EXPECT_EQ(Run(), kUpdateBackupNotChosen);
  // Cancel leads to a second box that explains how to go on, and the instrument stays in its
  // loader, so the next run below starts from the same state.
  ASSERT_EQ(window.Titles(), (std::vector<std::string>{"Settings Backup Found", "Settings Backup Not Chosen"}));
  EXPECT_NE(window.boxes[0].text.find(plain), std::string::npos) << window.boxes[0].text;
  EXPECT_NE(window.boxes[0].text.find("HR1-04417"), std::string::npos) << window.boxes[0].text;
  EXPECT_NE(window.boxes[1].text.find("press Start again"), std::string::npos);
  EXPECT_EQ(sim->Snapshot().mode.rfind("loader", 0), 0u);

  window.boxes.clear();
  window.answers = {AskAnswer::kOk};
  EXPECT_EQ(Run(), kUpdateOk) << LogText();
  EXPECT_EQ(window.Titles(), std::vector<std::string>{"Settings Backup Found"});
  EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");
  // The second instrument ends up with the settings that were read from the first.
  EXPECT_EQ(sim->Snapshot().settings, saved);
}

// File > Restore Settings from Backup...: the backups of the data folder
// listed, the chosen one checked and written back; one of another
// instrument only after the user agreed.
TEST_F(AppRunTest, ABackupIsRestoredFromTheFileMenu) {
  Start();
  SimOptions options = Kind(kTypeHR, "1.37");
  Plug(options);
  // Picks the first entry of any list offered. As there is no backup yet, the box must come
  // instead of a list.
  window.backupChoice = 0;
  app->RestoreSettingsfromBackup1Click();
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"Restore Settings"});  // none yet
  EXPECT_NE(window.boxes[0].text.find("There is no settings backup"), std::string::npos);

  // A kept backup of this instrument, and one of another.
  const std::string folder = app->state().dataFolder;
  Orva_protocol saver(&app->log(), kDefaultAccessCode, &runClock);
  InstrumentIdentity identity{};
  ASSERT_GT(saver.DPConnect(sim->PortName().c_str(), kBaudCode9600, kDefaultSerialTries, &identity), 0);
  const std::string kept = folder + "/HandRead.HR1-04417.settings.2026-12-18T10-20-00.txt";
  ASSERT_EQ(saver.DPSaveInfo(kept.c_str()), 1);
  saver.DPDisconnect(true);
  // The kept settings differ from the instrument's factory ones by its name.
  std::string text = ReadWholeFile(kept);
  ASSERT_NE(text.find("name=\"FIELD07\""), std::string::npos);
  // The 14 characters of name="FIELD07" are replaced in the file alone, so a restored name of
  // KEPT01 can only have come from this backup.
  text.replace(text.find("name=\"FIELD07\""), 14, "name=\"KEPT01\"");
  ASSERT_EQ(WriteWholeFile(kept, text), 0);
  options.serialNumber = "HR-OTHER";
  Plug(options);
  ASSERT_GT(saver.DPConnect(sim->PortName().c_str(), kBaudCode9600, kDefaultSerialTries, &identity), 0);
  ASSERT_EQ(saver.DPSaveInfo((folder + "/HandRead.HR-OTHER.settings.txt").c_str()), 1);
  saver.DPDisconnect(true);
  // Kept to show at the end that the other instrument's settings were not the ones written.
  const std::vector<SettingValue> other = sim->Snapshot().settings;
  Plug(Kind(kTypeHR, "1.37"));  // HR1-04417 again, as it came from the factory

  // The list names each backup's instrument and serial number; the one of
  // another instrument is asked about, and Cancel writes nothing.
  window.boxes.clear();
  std::vector<SettingValue> factory = sim->Snapshot().settings;
  // Finds a backup by the serial number in its list entry, so the test does not depend on the
  // order of the list. Returns -1 if there is none.
  const auto chooseBackupOf = [&](const std::string& serialNumber) {
    for (size_t i = 0; i < window.backupList.size(); ++i) {
      if (window.backupList[i].find("HandRead " + serialNumber + ", saved") != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  };
  // A choice of -1 selects nothing. The call is made only to have the window record the list that
  // chooseBackupOf() searches.
  window.backupChoice = -1;
  app->RestoreSettingsfromBackup1Click();
  ASSERT_EQ(window.backupList.size(), 2u);
  window.backupChoice = chooseBackupOf("HR-OTHER");
  // Without this, a serial number that was not found would pass for a user who chose nothing, and
  // the question below would never be reached.
  ASSERT_GE(window.backupChoice, 0);
  window.answers = {AskAnswer::kCancel};
  app->RestoreSettingsfromBackup1Click();
  EXPECT_EQ(window.Titles(), std::vector<std::string>{"Restore Settings"});
  EXPECT_NE(window.boxes[0].text.find("has the serial number HR1-04417"), std::string::npos) << window.boxes[0].text;
  EXPECT_EQ(sim->Snapshot().settings, factory);

  window.boxes.clear();
  window.backupChoice = chooseBackupOf("HR1-04417");
  // The serial numbers match this time, so no question is asked and the single box is the report
  // of success.
  app->RestoreSettingsfromBackup1Click();
  EXPECT_EQ(window.Titles(), std::vector<std::string>{"Restore Settings"});
  EXPECT_NE(window.boxes[0].text.find("were restored to your HandRead"), std::string::npos) << window.boxes[0].text;
  const std::vector<SettingValue> after = sim->Snapshot().settings;
  const auto name = std::find_if(after.begin(), after.end(), [](const SettingValue& v) { return v.key == "name"; });
  ASSERT_NE(name, after.end());
  EXPECT_EQ(name->values, std::vector<std::string>{"KEPT01"});
  EXPECT_NE(after, other);
}

// The commands a run refuses are greyed for the run and offered again after
// it; opening a firmware file only in file mode.
TEST_F(AppRunTest, CommandsARunRefusesAreGreyedForTheRun) {
  // Both modes share one window, so the updater and the simulator are set up afresh on each pass.
  for (const bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode ? "file mode" : "normal");
    Start(fileMode ? std::vector<std::string>{"-rep"} : std::vector<std::string>{});
    Plug(Kind(kTypeHR, "1.37"));
    const WindowMenuItem refused[] = {WindowMenuItem::UpdateFirmware1, WindowMenuItem::OpenFirmwareFile1,
                                      WindowMenuItem::RestoreSettingsfromBackup1};
    std::vector<bool> during;
    window.onRepaint = [&] {
      // Samples the menu once, at the first repaint with the bar at 30 or more. The upload starts
      // at 21, so the run is then well under way.
      if (!during.empty() || !app->updating() || window.progress < 30) return;
      for (WindowMenuItem item : refused) during.push_back(window.menuEnabled[item]);
    };
    EXPECT_EQ(Run(), kUpdateOk);
    // If no repaint had qualified, the vector would be empty and would not equal three times
    // false.
    EXPECT_EQ(during, std::vector<bool>(3, false));
    EXPECT_TRUE(window.menuEnabled[WindowMenuItem::UpdateFirmware1]);
    EXPECT_TRUE(window.menuEnabled[WindowMenuItem::RestoreSettingsfromBackup1]);
    EXPECT_EQ(window.menuEnabled[WindowMenuItem::OpenFirmwareFile1], fileMode);
    // The callback refers to variables of this pass of the loop. It has to go before they do, or a
    // repaint in the next pass would use them after their end.
    window.onRepaint = nullptr;
  }
}

TEST_F(AppRunTest, TheCloseGuardKeepsTheRunGoing) {
  Start();
  Plug(Kind(kTypeHR, "1.37"));
  bool asked = false;
  window.onRepaint = [&] {
    // The flag lets the close be tried once only; each later repaint above 30 would otherwise
    // bring up another box.
    if (!asked && app->updating() && window.progress >= 30) {
      asked = true;
      // Called from within the run, as when a user closes the window while it repaints; the run
      // must carry on after this returns.
      app->ConfirmClose();
    }
  };
  EXPECT_EQ(Run(), kUpdateOk);
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"Don't Quit Now!"});
  EXPECT_EQ(window.boxes[0].text,
            "The HandRead Firmware Updater is updating your HandRead!\nThis process should NOT be interrupted.\n\n"
            "Your HandRead may be unusable or have missing settings\nuntil you complete the firmware update process.\n\n"
            "Click OK to continue updating yourHandRead.\n");
  EXPECT_FALSE(window.closed);
}

TEST_F(AppRunTest, ACloseGuardThatCannotBeShownStopsTheLoaderAndCloses) {
  Start();
  Plug(Kind(kTypeHR, "1.37"));
  // Makes the window report that the guard box could not be shown, so no user can be asked to let
  // the run continue.
  window.guardAnswer = false;
  window.onRepaint = [&] {
    // Once the window is closed the callback does nothing more, so ConfirmClose() is not called
    // again while the run winds down.
    if (app->updating() && window.progress >= 30 && !window.closed) app->ConfirmClose();
  };
  EXPECT_EQ(Run(), kBSLCancelled);
  EXPECT_TRUE(window.closed);
  // The run was stopped in the middle of the upload, so the instrument is left in its loader, from
  // which a later run can complete the update.
  EXPECT_EQ(sim->Snapshot().mode.rfind("loader", 0), 0u);
}

}  // namespace
