// The main window at rest: its start-up texts and menu states, its keys,
// the port list and the start-up error report.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

#include "builtin_image.h"
#include "main_window_fixture.h"

namespace {

struct StartUpCase {
  std::vector<std::string> arguments;
  bool openEnabled;
  bool factoryItemsShown;
  std::vector<std::string> boxes;
};

}  // namespace

TEST_F(MainWindowTest, StartUpTextsAndMenuStatesFollowTheCommandLine) {
  const StartUpCase cases[] = {
      {{}, false, false, {"Data Erase Warning"}},
      {{"-rep"}, true, false, {}},
      {{"-factory"}, true, true, {}},
      {{"-Factory", "--rep"}, false, false, {"Data Erase Warning"}},
  };
  for (const StartUpCase& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("no arguments") : c.arguments[0]);
    dialogs.clear();
    versionChecks = 0;
    Open(c.arguments);
    ASSERT_TRUE(StartUpDone());
    EXPECT_EQ(Titles(), c.boxes);
    if (!c.boxes.empty()) {
      EXPECT_EQ(dialogs[0].icon, QMessageBox::Warning);
      EXPECT_TRUE(dialogs[0].linesWhole);
      EXPECT_EQ(dialogs[0].text,
                "WARNING: The HandRead Firmware Updater will erase all measurment data\n stored in your HandRead.\n\n"
                " Please download any data you want to save before continuing.");
    }

    EXPECT_EQ(frm->windowTitle().toStdString(), "HandRead Firmware Updater");
    EXPECT_EQ(frm->applicationTitle(), "HandRead Updater");
    EXPECT_EQ(Child<QLabel>("userText1")->text().toStdString(), "This utility updates HandRead firmware to");
    EXPECT_EQ(Child<QLabel>("userText2")->text().toStdString(), "HR 1.38 for hardware 'A' & 'B'");
    EXPECT_EQ(Child<QLabel>("commLabel")->text().toStdString(), "Connect to HandRead with Comm Port");
    EXPECT_EQ(Child<QLabel>("lblConnect")->text().toStdString(), "Connect HandRead to computer comm port.");
    EXPECT_EQ(Child<QAction>("About1")->text().toStdString(), "About HandRead Firmware Updater");
    EXPECT_FALSE(Child<QLabel>("statusText")->isVisible());
    EXPECT_FALSE(Child<QLineEdit>("newSNstr")->isVisible());
    EXPECT_EQ(Child<QProgressBar>("statusBar")->value(), 0);

    EXPECT_EQ(Child<QAction>("OpenFirmwareFile1")->isEnabled(), c.openEnabled);
    EXPECT_TRUE(Child<QAction>("UpdateFirmware1")->isEnabled());
    EXPECT_FALSE(Child<QAction>("DumpFirmwareImage1")->isVisible());
    EXPECT_TRUE(Child<QAction>("VerboseErrorFile1")->isChecked());
    EXPECT_FALSE(Child<QAction>("VerboseErrorFile1")->isEnabled());
    EXPECT_FALSE(Child<QAction>("ForceFindAllCommPorts1")->isChecked());
    EXPECT_EQ(Child<QAction>("PromptforSerialNumber1")->isVisible(), c.factoryItemsShown);
    EXPECT_EQ(Child<QAction>("DontEraseData1")->isVisible(), c.factoryItemsShown);

    // An empty machine: nothing to pick, nothing to start.
    auto* ports = Child<QComboBox>("cbCommPort");
    ASSERT_EQ(ports->count(), 1);
    EXPECT_EQ(ports->itemText(0).toStdString(), "No Comm Ports Found");
    EXPECT_FALSE(Child<QPushButton>("btnStart")->isEnabled());

    // Fixed size: nothing can make the window larger or smaller.
    EXPECT_EQ(frm->minimumSize(), frm->maximumSize());
    EXPECT_FALSE(frm->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(frm->windowFlags() & Qt::WindowMinimizeButtonHint);
    frm.reset();
  }
}

TEST_F(MainWindowTest, EscClosesTheIdleWindowAndSavesTheSettings) {
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  QTest::keyClick(frm.get(), Qt::Key_Escape);
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(settings.ReadBool("VerboseLog"), true);
  EXPECT_EQ(settings.ReadString("CommPort"), "");
}

TEST_F(MainWindowTest, TitleBarCloseOfTheIdleWindowAsksNothing) {
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  EXPECT_TRUE(frm->close());
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(settings.ReadBool("FindAllComms"), false);
}

TEST_F(MainWindowTest, ShortcutsReachTheirCommandsOnlyWhereTheyMay) {
  struct ShortcutCase {
    std::vector<std::string> arguments;
    QKeyCombination keys;
    std::vector<std::string> dialogs;
  };
  const ShortcutCase cases[] = {
      // The hidden Dump Firmware Image item still answers its shortcut.
      {{"-rep"}, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_D), {"Save Firmware Image"}},
      {{"-rep"}, QKeyCombination(Qt::ControlModifier, Qt::Key_O), {"Please select a firmware file"}},
      // Open Firmware File is disabled outside file mode.
      {{}, QKeyCombination(Qt::ControlModifier, Qt::Key_O), {}},
      {{"-rep"}, QKeyCombination(Qt::Key_F1), {"Help"}},
  };
  for (const ShortcutCase& c : cases) {
    SCOPED_TRACE(QKeySequence(c.keys).toString().toStdString());
    versionChecks = 0;
    Open(c.arguments);
    ASSERT_TRUE(StartUpDone());
    dialogs.clear();
    QTest::keyClick(frm.get(), c.keys.key(), c.keys.keyboardModifiers());
    EXPECT_EQ(Titles(), c.dialogs);
    EXPECT_TRUE(frm->isVisible());
    frm.reset();
  }
}

// File > Restore Settings from Backup... says when the data folder holds no
// backup, and otherwise offers the list (cancelled here: nothing is asked
// of an instrument).
TEST_F(MainWindowTest, RestoreSettingsFromBackupOffersTheDataFoldersBackups) {
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  auto* restore = Child<QAction>("RestoreSettingsfromBackup1");
  ASSERT_TRUE(restore->isEnabled());
  dialogs.clear();
  restore->trigger();
  ASSERT_EQ(Titles(), std::vector<std::string>{"Restore Settings"});
  EXPECT_EQ(dialogs[0].text.rfind("There is no settings backup of a HandRead in", 0), 0u) << dialogs[0].text;

  std::ofstream(dir.file("data") + "/HandRead.HR-9.settings.txt", std::ios::binary)
      << "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\ntype=\"HR\"\r\nsn=\"HR-9\"\r\n";
  dialogs.clear();
  restore->trigger();
  ASSERT_EQ(Titles(), std::vector<std::string>{"Restore Settings"});
  EXPECT_EQ(dialogs[0].text, "") << "the list of backups, not a box";
}

TEST_F(MainWindowTest, HelpBoxHasNoIconAndIsLogged) {
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  Child<QAction>("Help2")->trigger();
  ASSERT_EQ(Titles(), std::vector<std::string>{"Help"});
  EXPECT_EQ(dialogs[0].icon, QMessageBox::NoIcon);
  EXPECT_TRUE(dialogs[0].linesWhole);
  EXPECT_EQ(dialogs[0].text.rfind("The HandRead Firmware Updater replaces the firmware that operates your HandRead.\n", 0), 0u);
  EXPECT_NE(ReadWholeFile(frm->app().errorFileName()).find("ErrorOK Told User:: The HandRead Firmware Updater replaces"),
            std::string::npos);
}

TEST_F(MainWindowTest, HelpOptionPrintsTheUsageWithoutAWindow) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // No display at all: the usage needs none.
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  program.setProcessEnvironment(environment);
  program.start(ORVABSL_PROGRAM, {"--help"});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const QString usage = QString::fromUtf8(program.readAllStandardOutput());
  for (const char* option : {"Usage: orvabsl", "-rep", "-factory", "--demo", "--pace", "--help"}) {
    EXPECT_TRUE(usage.contains(option)) << option << " in:\n" << usage.toStdString();
  }
}

TEST_F(MainWindowTest, ReplaceSerialNumberShowsTheFieldWithFocusAndHidesItAgain) {
  Open({"-factory"});
  ASSERT_TRUE(StartUpDone());
  auto* item = Child<QAction>("PromptforSerialNumber1");
  auto* field = Child<QLineEdit>("newSNstr");
  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(frm->app().state().replaceSerialNumber);
  EXPECT_TRUE(field->isVisible());
  EXPECT_TRUE(Child<QLabel>("newSN")->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 2000));
  EXPECT_EQ(field->maxLength(), 15);
  QTest::keyClicks(field, "K4A-00999");
  EXPECT_EQ(frm->NewSerialNumberText(), "K4A-00999");

  item->trigger();
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(frm->app().state().replaceSerialNumber);
  EXPECT_FALSE(field->isVisible());
  EXPECT_FALSE(Child<QLabel>("newSN")->isVisible());
  EXPECT_EQ(field->text().toStdString(), "K4A-00999");
}

TEST_F(MainWindowTest, ForceFindAllCommPortsTogglesOnceAClick) {
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  auto* item = Child<QAction>("ForceFindAllCommPorts1");
  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(frm->app().state().findAllCommPorts);
  item->trigger();
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(frm->app().state().findAllCommPorts);
}

TEST_F(MainWindowTest, OpeningThePortListFillsItAfresh) {
#ifdef _WIN32
  GTEST_SKIP() << "a board port appears here through a sysfs tree; the Windows port list "
                  "is checked against a fake device list in link_device_port_enum_test";
#endif
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  auto* ports = Child<QComboBox>("cbCommPort");
  ASSERT_EQ(ports->count(), 1);

  // A board port appears after start-up.
  AddBoardPort("ttyS1");

  ports->showPopup();
  ASSERT_EQ(ports->count(), 1);
  EXPECT_EQ(ports->itemText(0).toStdString(), "ttyS1 Communications Port");
  ports->hidePopup();
  // Until the user picks it, the port to use stays as it was.
  EXPECT_EQ(frm->app().state().portName, "");
  EXPECT_FALSE(Child<QPushButton>("btnStart")->isEnabled());

  ports->activated(0);
  EXPECT_EQ(frm->app().state().portName, (dir.path() / "dev" / "ttyS1").string());
  EXPECT_TRUE(Child<QPushButton>("btnStart")->isEnabled());
}

// With the port list dropped down, Enter picks the item under the cursor and
// Esc closes the list, as in any list; neither starts an update or closes
// the window. Closed again, the list leaves Esc to the window.
TEST_F(MainWindowTest, EnterAndEscInTheOpenPortListBelongToTheList) {
  struct KeyCase {
    const char* what;
    Qt::Key key;
    bool onTypedPort;  // the cursor on the typed network port, else on the board port
  };
  const KeyCase cases[] = {
      {"Enter on a listed port", Qt::Key_Return, false},
      {"Enter on a typed port", Qt::Key_Return, true},
      {"keypad Enter on a listed port", Qt::Key_Enter, false},
      {"Esc on a listed port", Qt::Key_Escape, false},
      {"Esc on a typed port", Qt::Key_Escape, true},
  };
  const std::string network = "rfc2217://gateway.lab:4001";
  // A port the list shows on every system: one in memory.
  const std::string board = "memory:board";
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case types the network port afresh: none is remembered.
    settings.WriteString("CommPort", "");
    dialogs.clear();
    Open({"-rep"});
    ASSERT_TRUE(StartUpDone());
    frm->app().AddExtraPort(board, "Board port");
    auto* ports = Child<QComboBox>("cbCommPort");
    ports->lineEdit()->setFocus();
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), network.c_str());
    QTest::keyClick(ports->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(ports->count(), 2);
    ASSERT_EQ(frm->app().state().portName, network);
    // The selection before the list opens: the other port than the cursor's.
    const int cursorRow = c.onTypedPort ? 1 : 0;
    ports->setCurrentIndex(1 - cursorRow);
    ports->activated(1 - cursorRow);
    const std::string before = frm->app().state().portName;
    const std::string underCursor = c.onTypedPort ? network : board;
    ASSERT_NE(before, underCursor);

    // Alt+Down drops the list down; the cursor moves to the other item.
    QTest::keyClick(ports, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([ports] { return ports->view()->isVisible(); }, 2000));
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    ports->view()->setCurrentIndex(ports->model()->index(cursorRow, 0));
    // The key as the system hands it over: to the window that has the
    // keyboard, the window's shortcuts looked up first.
    QTest::keyClick(QGuiApplication::focusWindow(), c.key);

    EXPECT_TRUE(QTest::qWaitFor([ports] { return !ports->view()->isVisible(); }, 2000));
    // Long enough for a run that Start's timer would have begun.
    QTest::qWait(300);
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(frm->app().lastResult(), 0);
    EXPECT_FALSE(frm->app().updating());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(Child<QPushButton>("btnStart")->isEnabled());
    EXPECT_EQ(frm->app().state().portName, c.key == Qt::Key_Escape ? before : underCursor);

    // The list closed, Esc is the window's again.
    Activate();
    QTest::keyClick(frm.get(), Qt::Key_Escape);
    EXPECT_FALSE(frm->isVisible());
    frm.reset();
  }
}

TEST_F(MainWindowTest, ATypedNetworkPortJoinsTheListAndIsRememberedAcrossARestart) {
  const std::string network = "rfc2217://gateway.lab:4001";
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  auto* ports = Child<QComboBox>("cbCommPort");
  auto* start = Child<QPushButton>("btnStart");
  ASSERT_TRUE(ports->isEditable());
  const auto type = [&](const char* text) {
    ports->lineEdit()->setFocus();
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), text);
    QTest::keyClick(ports->lineEdit(), Qt::Key_Return);
  };

  // A name that is no network port is not taken, and Enter starts nothing.
  for (const char* text : {"ttyUSB7", "rfc2217://gateway.lab", "socket://:4001"}) {
    type(text);
    ASSERT_EQ(ports->count(), 1) << text;
    EXPECT_EQ(ports->currentText().toStdString(), "No Comm Ports Found") << text;
    EXPECT_EQ(frm->app().state().portName, "") << text;
    EXPECT_FALSE(start->isEnabled()) << text;
  }

  type(network.c_str());
  ASSERT_EQ(ports->count(), 1);
  EXPECT_EQ(ports->itemText(0).toStdString(), network);
  EXPECT_EQ(ports->currentIndex(), 0);
  EXPECT_EQ(frm->app().state().portName, network);
  EXPECT_TRUE(start->isEnabled());
  EXPECT_TRUE(dialogs.empty());
  // It stays in the list when the list is filled afresh.
  ports->showPopup();
  EXPECT_EQ(ports->count(), 1);
  ports->hidePopup();
  EXPECT_EQ(frm->app().state().portName, network);

  QTest::keyClick(frm.get(), Qt::Key_Escape);
  ASSERT_FALSE(frm->isVisible());
  EXPECT_EQ(settings.ReadString("CommPort"), network);

  // At the next start the remembered network port is listed and selected,
  // so the close keeps it.
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  ports = Child<QComboBox>("cbCommPort");
  ASSERT_EQ(ports->count(), 1);
  EXPECT_EQ(ports->itemText(0).toStdString(), network);
  EXPECT_EQ(frm->app().state().portName, network);
  EXPECT_TRUE(Child<QPushButton>("btnStart")->isEnabled());
  QTest::keyClick(frm.get(), Qt::Key_Escape);
  EXPECT_EQ(settings.ReadString("CommPort"), network);
}

TEST_F(MainWindowTest, BrokenBuiltInImageEndsWithTheLaunchErrorBox) {
  const BuiltInImage& good = EmbeddedFirmwareImage();
  BuiltInImage broken = good;
  broken.length = good.length - 1;
  AppEnvironment environment = Environment();
  environment.image = &broken;
  Open(environment);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !frm->isVisible(); }, 5000));
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0].title, "Application Launch Error");
  EXPECT_EQ(dialogs[0].icon, QMessageBox::Critical);
  EXPECT_EQ(dialogs[0].text,
            "The internal firware file for this HandRead Firmware Updater is corrupt.\n\n"
            "Please restart this application and try again.");
  EXPECT_NE(ReadWholeFile(frm->app().errorFileName()).find("HostBSL class got an constructor error (-101)"),
            std::string::npos);
}
