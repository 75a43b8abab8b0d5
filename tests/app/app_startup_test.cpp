// Start-up, close, the port list, the menus and the firmware file commands
// of the updater's logic, on a recording window.
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "app_fixture.h"
#include "orva_log.h"

namespace {

// One row of the flag table: the arguments handed to the updater and the two modes they must give.
// Both modes are stated in each row because they are not independent: "-rep" turns on file mode
// alone, while "-factory" turns on both.
struct FlagCase {
  std::vector<std::string> arguments;
  bool fileMode;
  bool factoryMode;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the row of a
// failed case. The brackets make blanks visible: the row with a trailing space prints as [-factory
// ], and the row without arguments prints nothing.
void PrintTo(const FlagCase& c, std::ostream* out) {
  for (const std::string& argument : c.arguments) *out << "[" << argument << "]";
}

// AppTest already brings GoogleTest's Test base, so the parameter is mixed in through
// WithParamInterface. TestWithParam would add that base a second time.
class StartupFlagsTest : public AppTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(StartupFlagsTest, FlagsDecideMenusAndTheFirstTimer) {
  const FlagCase& c = GetParam();
  Start(c.arguments);
  const UpdaterState& state = app->state();
  EXPECT_EQ(state.fileMode, c.fileMode);
  EXPECT_EQ(state.factoryMode, c.factoryMode);
  EXPECT_EQ(window.menuEnabled[WindowMenuItem::OpenFirmwareFile1], c.fileMode);
  // The item's presence is turned into a bool so that it can be compared with the row's flag; the
  // prompt and the no-erase item belong to factory mode alone, not to file mode.
  EXPECT_EQ(window.menuVisible.count(WindowMenuItem::PromptforSerialNumber1) != 0, c.factoryMode);
  EXPECT_EQ(window.menuVisible.count(WindowMenuItem::DontEraseData1) != 0, c.factoryMode);
  // The data-erase warning comes first only outside file mode; the version
  // check follows it (or starts at once).
  EXPECT_EQ(window.timers.count(WindowTimer::timerEraseWarn) != 0, !c.fileMode);
  // Of these two timers exactly one is pending after start-up: with "-rep" it is tWebCheck, with
  // no arguments it is timerEraseWarn.
  EXPECT_EQ(window.timers.count(WindowTimer::tWebCheck) != 0, c.fileMode);
}

// Flags are matched exactly. Another case, a second dash, a missing dash or a trailing space
// leaves both modes off, and the unknown argument does not stop the start.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartupFlagsTest,
    ::testing::Values(FlagCase{{}, false, false}, FlagCase{{"-rep"}, true, false}, FlagCase{{"-factory"}, true, true},
                      FlagCase{{"-rep", "-factory"}, true, true}, FlagCase{{"-Factory", "--factory", "rep"}, false, false},
                      FlagCase{{"-factory "}, false, false}));

TEST_F(AppTest, StartUpTextsFiguresAndFiles) {
  Start();
  const UpdaterState& state = app->state();
  EXPECT_EQ(window.caption, "HandRead Firmware Updater");
  EXPECT_EQ(window.applicationTitle, "HandRead Updater");
  EXPECT_EQ(window.aboutCaption, "About HandRead Firmware Updater");
  EXPECT_EQ(window.labels[WindowLabel::userText1], "This utility updates HandRead firmware to");
  EXPECT_EQ(window.labels[WindowLabel::userText2], "HR 1.38 for hardware 'A' & 'B'");
  EXPECT_EQ(window.labels[WindowLabel::commLabel], "Connect to HandRead with Comm Port");
  EXPECT_EQ(window.labels[WindowLabel::lblConnect], "Connect HandRead to computer comm port.");
  EXPECT_EQ(state.errorFileName, dir.file("data") + "/HandRead Firmware Updater.errors.txt");
  EXPECT_EQ(state.log->level(), kLogDetail);
  // Versions are held as whole numbers, major times 100 plus minor: the "HR 1.38" of the label
  // above is 138 here.
  EXPECT_EQ(state.imageVersion, 138u);
  // The whole upload of the built-in image's text adds 35328 / 119562 per
  // line's report.
  EXPECT_EQ(UploadIncrementFor(state.loader->imageLength()), 35328.0f / 119562.0f);
  // The check above compares with the same float division and so must match exactly; this one pins
  // the quotient as a decimal, for which a few units of rounding are allowed.
  EXPECT_FLOAT_EQ(UploadIncrementFor(state.loader->imageLength()), 0.2954785f);
  // A length of zero must give an increment of zero instead of a division by zero.
  EXPECT_EQ(UploadIncrementFor(0), 0.0f);
  EXPECT_TRUE(window.menuChecked.count(WindowMenuItem::VerboseErrorFile1));
  struct stat info {};
  // An assertion, because the mode bits read next mean something only if stat() succeeded.
  ASSERT_EQ(stat(dir.file("data").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(AppTest, NoPortsFoundDisablesStart) {
  Start();
  // The whole list is compared, so the placeholder must be its single item. The same comparison
  // after the refill below shows that a refill does not append a second placeholder.
  EXPECT_EQ(window.portItems, std::vector<std::string>{"No Comm Ports Found"});
  EXPECT_FALSE(window.buttonEnabled[WindowButton::btnStart]);
  // The placeholder is text for the list only; it must not end up as the name of a port to open.
  EXPECT_EQ(app->state().portName, "");
  // Opening the list again adds the same item, without touching Start.
  window.buttonEnabled[WindowButton::btnStart] = true;
  app->cbCommPortDropDown();
  EXPECT_EQ(window.portItems, std::vector<std::string>{"No Comm Ports Found"});
  EXPECT_TRUE(window.buttonEnabled[WindowButton::btnStart]);
}

TEST_F(AppTest, SettingsAreReadAtStartAndWrittenAtClose) {
  // The values go into the store before Start(), because the updater reads them while it starts.
  settings.WriteBool("FindAllComms", true);
  settings.WriteBool("VerboseLog", false);
  settings.WriteString("CommPort", "ttyUSB7");
  Start();
  EXPECT_TRUE(app->state().findAllCommPorts);
  EXPECT_TRUE(window.menuChecked.count(WindowMenuItem::ForceFindAllCommPorts1));
  EXPECT_TRUE(app->state().savedPortFound);

  // The click flips the flag from the stored true to false. Close then has a value to write that
  // differs from the one read, so a close that wrote nothing would fail the check below.
  app->ForceFindAllCommPorts1Click();
  EXPECT_FALSE(app->state().findAllCommPorts);
  app->FormClose();
  EXPECT_EQ(settings.ReadBool("FindAllComms"), false);
  // VerboseLog was stored as false and no menu click in this test changes it, yet the value after
  // close is true.
  EXPECT_EQ(settings.ReadBool("VerboseLog"), true);
  // The saved port was not found: the (empty) first entry replaces it.
  EXPECT_EQ(settings.ReadString("CommPort"), "");
}

// A store whose writes are not saved (a settings file that cannot be
// written): what it had stays.
class UnsavableSettings : public SettingsStore {
 public:
  // Without a value for any key, the updater starts on its defaults, as it would with an empty
  // store.
  std::optional<bool> ReadBool(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> ReadString(const std::string&) const override { return std::nullopt; }
  // Failure is reported as a negative errno value; the log line expected in the next test shows
  // the number without its sign.
  int32_t WriteBool(const std::string&, bool) override { return -EACCES; }
  int32_t WriteString(const std::string&, const std::string&) override { return -EACCES; }
};

TEST_F(AppTest, SettingsThatCannotBeSavedAreLoggedAndToldOnce) {
  UnsavableSettings unsavable;
  // Built by hand because Start() always passes the fixture's own settings, whose writes are not
  // made to fail.
  app = std::make_unique<UpdaterApp>(window, unsavable, Environment({}));
  app->FormShow();
  // Counted after FormShow(), so that a box from start-up could not be taken for the one about
  // saving.
  const size_t boxesBefore = window.boxes.size();
  app->FormClose();
  // The second close fails in the same way but must not show a second box: the count grows by one
  // for two failures, while the log gets a line for each.
  app->FormClose();
  ASSERT_EQ(window.boxes.size(), boxesBefore + 1);
  EXPECT_EQ(window.boxes.back().text, kSettingsNotSavedText);
  EXPECT_EQ(window.boxes.back().kind, static_cast<int>(MessageKind::kWarning));
  const std::string log = LogText();
  const std::string line = "FormClose could not save the settings (error " + std::to_string(EACCES) + ")";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // The second search starts one character past the first match, so it succeeds only if the line
  // stands in the log twice.
  EXPECT_NE(log.find(line, log.find(line) + 1), std::string::npos) << "each failure is logged";
}

TEST_F(AppTest, AnExtraPortIsListedSelectedAndKeptAcrossRefills) {
  Start();
  // A port has a name to open and a text to show. The list gets the text, the state keeps the
  // name, and the new entry is selected at once.
  app->AddExtraPort("pts/9", "pts/9 Virtual HandRead (demo)");
  EXPECT_EQ(window.portItems, std::vector<std::string>{"pts/9 Virtual HandRead (demo)"});
  EXPECT_EQ(window.selected, 0);
  EXPECT_EQ(app->state().portName, "pts/9");
  EXPECT_TRUE(window.buttonEnabled[WindowButton::btnStart]);
  // A refill rebuilds the list from the ports found, which are none here; the added port must
  // survive that, and the placeholder must not come back.
  app->cbCommPortDropDown();
  EXPECT_EQ(window.portItems, std::vector<std::string>{"pts/9 Virtual HandRead (demo)"});
  window.selected = 0;
  // The change handler has to map the selected index back to the port's name. Taking the item's
  // text would give "pts/9 Virtual HandRead (demo)" instead of "pts/9".
  app->cbCommPortChange();
  EXPECT_EQ(app->state().portName, "pts/9");
}

TEST_F(AppTest, BrokenBuiltInImageEndsTheProgramAfterItsBox) {
  const BuiltInImage& good = EmbeddedFirmwareImage();
  BuiltInImage broken = good;
  // The copy differs from the good image in its length alone, one byte short, which is enough for
  // the image to be refused at start.
  broken.length = good.length - 1;
  AppEnvironment environment = Environment();
  environment.image = &broken;
  Start(environment);
  // Start-up only sets this timer; the box and the close come from its handler, so the test has to
  // fire the timer itself.
  ASSERT_TRUE(window.timers.count(WindowTimer::timerConstructorErrors));
  app->OnTimer(WindowTimer::timerConstructorErrors);
  // The handler must clear its own timer, or the next tick would show the box again.
  EXPECT_FALSE(window.timers.count(WindowTimer::timerConstructorErrors));
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"Application Launch Error"});
  EXPECT_EQ(window.boxes[0].text,
            "The internal firware file for this HandRead Firmware Updater is corrupt.\n\n"
            "Please restart this application and try again.");
  EXPECT_TRUE(window.closed);
  // The error code goes to the log only; the user's box does not mention it.
  EXPECT_NE(LogText().find("OrvaBSL frmMain: HostBSL class got an constructor error (-101)"), std::string::npos);
}

TEST_F(AppTest, EveryErrorOkBoxIsLoggedAndQuestionsAreNot) {
  Start();
  app->OnTimer(WindowTimer::timerEraseWarn);
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"Data Erase Warning"});
  EXPECT_EQ(window.boxes[0].text,
            "WARNING: The HandRead Firmware Updater will erase all measurment data\n stored in your HandRead.\n\n"
            " Please download any data you want to save before continuing.");
  EXPECT_EQ(window.boxes[0].kind, static_cast<int>(MessageKind::kWarning));
  // The erase warning's handler sets the next timer, so outside file mode the version check cannot
  // start before the user has seen the warning.
  EXPECT_TRUE(window.timers.count(WindowTimer::tWebCheck));
  EXPECT_NE(LogText().find("ErrorOK Told User:: WARNING: The HandRead Firmware Updater will erase"), std::string::npos);
  // Ask() shows a question, and its text must stay out of the log, unlike the warning above, which
  // is logged with the "ErrorOK Told User::" prefix.
  app->Ask("Some question", "Question");
  EXPECT_EQ(LogText().find("Some question"), std::string::npos);
}

TEST_F(AppTest, HelpKeepsTheDataLossWarningInFileModeAndAboutNamesTheVersion) {
  Start({"-rep"});
  const std::string help = app->HelpText();
  // rfind() with position 0 can match only at the very start, so this is a test for a prefix.
  EXPECT_EQ(help.rfind("The HandRead Firmware Updater replaces the firmware that operates your HandRead.\n", 0), 0u);
  EXPECT_NE(help.find("Please download any measurement data stored in yourHandRead that you want to save.\n\n"),
            std::string::npos);
  EXPECT_NE(help.find("Orvalis Devices, Inc\n"), std::string::npos);
  app->Help2Click();
  EXPECT_EQ(window.boxes.back().kind, static_cast<int>(MessageKind::kNone));
  // ORVA_TEST_VERSION has to be a string literal: the compiler joins it to "Version " as one
  // literal.
  EXPECT_NE(app->AboutText().find("Version " ORVA_TEST_VERSION), std::string::npos);
}

// The menu item is a toggle: one click shows the field with its label and moves the focus there,
// the next hides them again.
TEST_F(AppTest, CloseWhenIdleEndsAtOnceAndSerialNumberFieldFollowsItsMenu) {
  Start({"-factory"});
  app->PromptforSerialNumber1Click();
  EXPECT_TRUE(app->state().replaceSerialNumber);
  EXPECT_TRUE(window.visible.count(WindowControl::newSNstr));
  EXPECT_TRUE(window.visible.count(WindowControl::newSN));
  EXPECT_TRUE(window.focusOnNewSerialNumber);
  // On the recording window the label's text doubles as what the user typed; NewSerialNumberText()
  // reads it back below.
  window.labels[WindowLabel::newSNstr] = "ABC123";
  app->PromptforSerialNumber1Click();
  EXPECT_FALSE(window.visible.count(WindowControl::newSNstr));
  EXPECT_EQ(window.NewSerialNumberText(), "ABC123");  // kept until the next run
  app->DontEraseData1Click();
  EXPECT_TRUE(app->state().dontEraseData);

  // With no run going on there is nothing to guard, so closing asks no question and clears
  // keepGoing at once.
  app->ConfirmClose();
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_TRUE(window.closed);
  EXPECT_FALSE(app->state().keepGoing);
}

// ---- Firmware file commands

class FileCommandsTest : public AppTest {
 protected:
  // The build's firmware as a TI-Text file named `name`.
  std::string ImageFile(const std::string& name) {
    // The contents are the same under each name, so whatever differs between the tests that use
    // this helper comes from the file name alone.
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << ReadWholeFile(ORVA_TEST_FIRMWARE);
    return path;
  }
};

TEST_F(FileCommandsTest, AFileNamingAKnownTypeRetargetsTheUpdater) {
  Start({"-rep"});
  // The name carries both facts the updater takes from it: "TQ" selects the Tharn Q9 and "2.10"
  // becomes version 210, although the contents are the build's own firmware.
  const std::string path = ImageFile("TQ 2.10.txt");
  window.openPath = path;
  app->OpenFirmwareFile1Click();
  const UpdaterState& state = app->state();
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_EQ(state.instrumentName, "Tharn Q9");
  EXPECT_EQ(state.imageVersion, 210u);
  // The settings file follows the new instrument's name, so backups of different instrument types
  // do not share a file; the window's caption keeps the name of the build.
  EXPECT_EQ(state.settingsFileName, dir.file("data") + "/Tharn Q9.settings.txt");
  EXPECT_EQ(window.labels[WindowLabel::userText1], "This utility updates Tharn Q9 firmware to");
  EXPECT_EQ(window.labels[WindowLabel::lblConnect], "Connect Tharn Q9 to computer comm port.");
  EXPECT_EQ(window.caption, "HandRead Firmware Updater");
  EXPECT_EQ(window.beeps, std::vector<int>{static_cast<int>(MessageKind::kInformation)});
}

TEST_F(FileCommandsTest, AFileNamingNoTypeIsTakenForTheBuildType) {
  Start({"-rep"});
  window.openPath = ImageFile("firmware.txt");
  app->OpenFirmwareFile1Click();
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"File Name Error"});
  EXPECT_EQ(window.boxes[0].text,
            "The HandRead Firmware Updater could not detirmine the instrument type\nfrom the file name "
            "\"firmware.txt\".\n\nInstrument type set to the default (for this build): \"HandRead\".");
  EXPECT_EQ(app->state().loader->instrumentType(), kTypeHR);
  // With no type in the name there is no version either, and the build's 138 stays in force.
  EXPECT_EQ(app->state().imageVersion, 138u);
  EXPECT_EQ(window.labels[WindowLabel::userText2], "HR 1.38 for hardware 'A' & 'B'");
}

TEST_F(FileCommandsTest, AFileThatFailsToLoadChangesNothing) {
  Start({"-rep"});
  const std::string path = dir.file("HR 1.40.txt");
  // The name is a good one, with a known type and a version, so that it is the contents that get
  // the file refused.
  std::ofstream(path) << "not a firmware file\n";
  window.openPath = path;
  app->OpenFirmwareFile1Click();
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"File Error"});
  EXPECT_EQ(window.boxes[0].text,
            "The file \"HR 1.40.txt\" is not a valid firmware file.\nPlease choose a new firmware file to open.");
  EXPECT_EQ(app->state().imageVersion, 138u);
  // The loader still holds the built-in image: a failed load must not replace its length or its
  // data.
  EXPECT_EQ(app->state().loader->imageLength(), 119562u);
}

TEST_F(FileCommandsTest, OpeningIsRefusedOutsideFileModeAndDuringARun) {
  Start();
  window.openPath = ImageFile("HR 1.40.txt");
  app->OpenFirmwareFile1Click();
  EXPECT_EQ(app->state().imageVersion, 138u);

  // The updater works on this window, so it goes before the window is replaced by a fresh one.
  app.reset();
  window = RecordingWindow();
  Start({"-rep"});
  window.openPath = dir.file("HR 1.40.txt");
  // Both ways in, while a run shows its status.
  int32_t opened = 0;
  // The recording window calls this on each repaint, which puts the two calls inside the run. The
  // check of opened makes them happen once.
  window.onRepaint = [&] {
    if (!app->updating() || opened != 0) return;
    app->OpenFirmwareFile1Click();
    opened = app->OpenFirmwareFile(window.openPath);
  };
  Run();
  // If no repaint had come during the run, opened would still be 0 and the refusal would not have
  // been tested.
  EXPECT_EQ(opened, kUpdateCancelled);
  EXPECT_EQ(app->state().imageVersion, 138u);
}

TEST_F(FileCommandsTest, DumpWritesTheImageOrSaysWhyNot) {
  Start();
  window.savePath = dir.file("dump.txt");
  app->DumpFirmwareImage1Click();
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_FALSE(ReadWholeFile(window.savePath).empty());
  // The folder "missing" is never created, so the save fails; the -2 in the box is the negative of
  // Linux's ENOENT, no such file or directory.
  window.savePath = dir.file("missing/dump.txt");
  app->DumpFirmwareImage1Click();
  ASSERT_EQ(window.Titles(), std::vector<std::string>{"Error"});
  EXPECT_EQ(window.boxes[0].text, "Error saving firmware image: -2");
}

}  // namespace
