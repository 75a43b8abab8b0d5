// The main window during and after an update of a virtual HandRead: Start
// and the keys, the close guard, the window's state at the end.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "demo_instrument.h"
#include "line_clock.h"
#include "main_window_fixture.h"
#include "memory_sim.h"

TEST_F(MainWindowTest, EnterStartsTheUpdateAndAfterItPressesClose) {
  Open();
  ASSERT_TRUE(StartUpDone());
  Plug();
  auto* ports = Child<QComboBox>("cbCommPort");
  EXPECT_EQ(ports->currentText().toStdString(), sim->ListedName() + " Virtual");
  ASSERT_TRUE(Child<QPushButton>("btnStart")->isEnabled());
  dialogs.clear();

  QTest::keyClick(frm.get(), Qt::Key_Return);
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(frm->app().lastResult(), 1);
  EXPECT_TRUE(dialogs.empty()) << dialogs[0].title << ": " << dialogs[0].text;
  const QString status = Child<QLabel>("statusText")->text();
  EXPECT_TRUE(QRegularExpression("^Successfully updated firmware in \\d+ seconds\\.$").match(status).hasMatch())
      << status.toStdString();
  EXPECT_TRUE(Child<QLabel>("statusText")->isVisible());
  EXPECT_EQ(Child<QProgressBar>("statusBar")->value(), 100);
  EXPECT_EQ(Child<QLabel>("lblConnect")->text().toStdString(), "You may disconnect your HandRead now.");
  EXPECT_TRUE(ports->isEnabled());
  EXPECT_TRUE(Child<QAction>("UpdateFirmware1")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>("btnClose")->isDefault());
  EXPECT_FALSE(Child<QPushButton>("btnStart")->isDefault());
  EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");

  QTest::keyClick(frm.get(), Qt::Key_Return);
  EXPECT_FALSE(frm->isVisible());
  EXPECT_EQ(settings.ReadString("CommPort"), sim->PortName());
}

TEST_F(MainWindowTest, CloseDuringTheRunIsRefusedAndTheRunGoesOn) {
  Open({"-rep"});
  ASSERT_TRUE(StartUpDone());
  Plug();

  // Midway through the upload the user presses Esc, then closes the window
  // from its title bar.
  bool tried = false;
  bool closeAccepted = true;
  bool escLeftItOpen = false;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (tried || Child<QProgressBar>("statusBar")->value() < 20) return;
    tried = true;
    Activate();
    QTest::keyClick(frm.get(), Qt::Key_Escape);
    escLeftItOpen = frm->isVisible() && dialogs.empty();
    closeAccepted = frm->close();
  });
  user.start();
  Child<QPushButton>("btnStart")->click();
  ASSERT_TRUE(RunEnded());
  user.stop();

  ASSERT_TRUE(tried);
  EXPECT_TRUE(escLeftItOpen);
  EXPECT_FALSE(closeAccepted);
  ASSERT_EQ(Titles(), std::vector<std::string>{"Don't Quit Now!"});
  EXPECT_EQ(dialogs[0].icon, QMessageBox::Warning);
  EXPECT_EQ(dialogs[0].text,
            "The HandRead Firmware Updater is updating your HandRead!\nThis process should NOT be interrupted.\n\n"
            "Your HandRead may be unusable or have missing settings\n"
            "until you complete the firmware update process.\n\n"
            "Click OK to continue updating yourHandRead.\n");
  EXPECT_EQ(frm->app().lastResult(), 1);
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");

  // Idle again: the close goes through at once.
  EXPECT_TRUE(frm->close());
  EXPECT_FALSE(frm->isVisible());
  EXPECT_EQ(Titles().size(), 1u);
}

// The demo where the system has no pseudo-terminals: the instrument answers
// from a port in memory on the window's own thread, in real time, while the
// window keeps its events going.
TEST_F(MainWindowTest, AnInstrumentOnAPortInMemoryIsUpdated) {
  Open();
  ASSERT_TRUE(StartUpDone());
  SimOptions options = DemoInstrumentOptions(false);
  options.timeScale = 0.05;
  MemorySim instrument(options, "window-demo", SystemClock());
  ASSERT_EQ(instrument.Start(), 1);
  frm->app().AddExtraPort(instrument.PortName(), DemoPortDisplayName(instrument));
  EXPECT_EQ(Child<QComboBox>("cbCommPort")->currentText().toStdString(), "memory:window-demo Virtual HandRead (demo)");

  Child<QPushButton>("btnStart")->click();
  const bool ended = RunEnded();
  EXPECT_TRUE(ended);
  EXPECT_EQ(frm->app().lastResult(), 1);
  EXPECT_EQ(Titles(), std::vector<std::string>{"Data Erase Warning"});
  EXPECT_EQ(instrument.Snapshot().versionText, "HR 1.38");
  frm.reset();  // the window lets go of the port before the instrument goes
}
