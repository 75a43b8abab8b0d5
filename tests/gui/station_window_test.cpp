// The station window over virtual HandReads: bays made as instruments are
// plugged in, several updates at once, a cut-off bay completed on its
// replug, a question that holds only its own bay, Stop and the refused
// close, and the main window's port list while a bay runs.
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>

#include "fake_machine.h"
#include "frm_main.h"
#include "port_source.h"
#include "station_demo.h"
#include "station_window_fixture.h"

namespace {

TEST_F(StationWindowTest, PluggedInstrumentsGetBaysAndAreUpdatedAtOnceWithTheirOwnSettings) {
  // Listed when the station opens: left alone.
  OrvaSim& before = Instrument("HR-100");
  plugged.Plug(before.PortName());
  Open();

  const std::vector<std::string> serialNumbers = {"HR-101", "HR-102", "HR-103", "HR-104"};
  std::vector<std::vector<SettingValue>> settingsBefore;
  for (const std::string& sn : serialNumbers) {
    OrvaSim& sim = Instrument(sn);
    settingsBefore.push_back(sim.Snapshot().settings);
    plugged.Plug(sim.PortName());
  }
  for (size_t i = 1; i < sims.size(); ++i) {
    const std::string port = sims[i]->PortName();
    ASSERT_EQ(Ended(port), 1) << port << " " << Cell(port, "Result");
    const SimSnapshot after = sims[i]->Snapshot();
    EXPECT_EQ(after.versionText, "HR 1.38");
    EXPECT_EQ(after.settings, settingsBefore[i - 1]) << port;
    EXPECT_EQ(Cell(port, "Instrument"), "HandRead");
    EXPECT_EQ(Cell(port, "Serial Number"), serialNumbers[i - 1]);
    EXPECT_EQ(Cell(port, "Firmware"), "1.37 \u2192 1.38");
    EXPECT_EQ(Cell(port, "Result"), "Updated");
  }
  EXPECT_EQ(station->bayCount(), 4);
  EXPECT_EQ(Cell(before.PortName(), "Result"), "(no bay)");
  EXPECT_EQ(before.Snapshot().hostOpens, 0u);
  EXPECT_TRUE(titles.empty());
}

TEST_F(StationWindowTest, ACutOffBayCompletesOnItsReplugFromItsPortsBackup) {
  Open();
  OrvaSim& sim = Instrument("HR-201", "1.37", 200);
  const std::vector<SettingValue> settingsBefore = sim.Snapshot().settings;
  const std::string port = sim.PortName();
  plugged.Plug(port);
  const int32_t cut = Ended(port);
  EXPECT_LT(cut, 0);
  EXPECT_EQ(Cell(port, "Result").rfind("Failed", 0), 0u);
  ASSERT_TRUE(station->findChild<QPushButton*>(QString::fromStdString("btnStart:" + port))->text() == "Retry");

  // Still listed: not started again by itself. Unplugged, switched off and
  // on, plugged in again: the bay completes the update.
  plugged.Unplug(port);
  QTest::qWait(600);
  sim.PowerCycle();
  plugged.Plug(port);
  ASSERT_EQ(Ended(port, cut), 1) << Cell(port, "Result");
  EXPECT_EQ(sim.Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(sim.Snapshot().settings, settingsBefore);
  EXPECT_EQ(station->bayCount(), 1);
}

TEST_F(StationWindowTest, AQuestionWaitsInItsBayWhileTheOthersGoOn) {
  Open();
  OrvaSim& newer = Instrument("HR-301", "1.40");
  OrvaSim& older = Instrument("HR-302");
  plugged.Plug(newer.PortName());
  plugged.Plug(older.PortName());

  // The older one is updated while the newer one's question waits.
  ASSERT_EQ(Ended(older.PortName()), 1);
  EXPECT_EQ(Cell(newer.PortName(), "State"), "Waiting for your answer: Newer Firmware");
  EXPECT_EQ(station->resultOf(newer.PortName()), 0);
  EXPECT_TRUE(titles.empty());

  // Answered in its bay: the run goes on.
  auto* ok = station->findChild<QPushButton*>("btnAnswerOk");
  ASSERT_TRUE(ok->isEnabled());
  ok->click();
  ASSERT_EQ(Ended(newer.PortName()), 1);
  EXPECT_EQ(newer.Snapshot().versionText, "HR 1.38");
}

TEST_F(StationWindowTest, AnswerQuestionsWithOkAnswersTheRunsQuestions) {
  Open();
  station->findChild<QAction*>("AnswerQuestionsWithOK")->trigger();
  OrvaSim& newer = Instrument("HR-311", "1.40");
  plugged.Plug(newer.PortName());
  ASSERT_EQ(Ended(newer.PortName()), 1);
  EXPECT_EQ(newer.Snapshot().versionText, "HR 1.38");
}

TEST_F(StationWindowTest, CloseIsRefusedWhileBaysRunAndStopStartsNoNewRun) {
  Open();
  OrvaSim& first = Instrument("HR-401");
  plugged.Plug(first.PortName());
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.Snapshot().writeFrames > 20; }, 30000));

  EXPECT_FALSE(station->close());
  EXPECT_EQ(titles, std::vector<std::string>{"Don't Quit Now!"});
  EXPECT_TRUE(station->isVisible());

  station->findChild<QPushButton*>("btnStop")->click();
  OrvaSim& second = Instrument("HR-402");
  plugged.Plug(second.PortName());
  ASSERT_EQ(Ended(first.PortName()), 1);
  QTest::qWait(1000);
  EXPECT_EQ(station->bayCount(), 1);
  EXPECT_EQ(second.Snapshot().hostOpens, 0u);

  // Idle: the close goes through.
  EXPECT_TRUE(station->close());
  EXPECT_EQ(titles.size(), 1u);
}

// The main window and the station on one (fake) machine: while a bay
// updates the instrument on ttyUSB0, the main window's list shows that port
// busy without opening it, and the bay's update completes.
TEST_F(StationWindowTest, TheMainWindowsListLeavesABaysPortAlone) {
  FakeMachine machine;
  AppEnvironment environment = Environment();
  environment.portOptions = machine.options();
  environment.portOptions.leftAlone = inUse.LeftAlone();
  TfrmMain main(settings, environment);
  main.SetDialogHook([](QDialog& dialog) { dialog.reject(); });
  main.show();
  SystemPortSource ports(machine.options());
  Open(ports);

  OrvaSim& sim = Instrument("HR-501");
  machine.plugTerminal("ttyUSB0", sim.PortName());
  const std::string port = machine.devPath("ttyUSB0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return inUse.Holds(port) && sim.Snapshot().writeFrames > 10; }, 30000));
  const uint32_t opens = sim.Snapshot().hostOpens;
  main.app().cbCommPortDropDown();
  auto* list = main.findChild<QComboBox*>("cbCommPort");
  ASSERT_EQ(list->count(), 1);
  EXPECT_NE(list->itemText(0).toStdString().find(" (busy)"), std::string::npos) << list->itemText(0).toStdString();
  EXPECT_EQ(sim.Snapshot().hostOpens, opens);

  ASSERT_EQ(Ended(port), 1);
  EXPECT_EQ(sim.Snapshot().versionText, "HR 1.38");
  // The bay ended: the list tests the port again.
  main.app().cbCommPortDropDown();
  EXPECT_EQ(list->itemText(0).toStdString().find(" (busy)"), std::string::npos);
  station.reset();
}

// The demo's four instruments: each bay ends updated, the one cut off
// mid-upload after its replug.
TEST_F(StationWindowTest, TheDemosFourInstrumentsEndUpdated) {
  Open();
  StationDemo demo(plugged, inUse, clock, 100, 0.05);
  ASSERT_EQ(demo.Start(), 1);
  demo.Run();
  // The third is cut off mid-upload (until it is switched off and on).
  ASSERT_TRUE(QTest::qWaitFor([&] { return demo.instruments()[2]->Snapshot().cableCut; }, 60000));
  for (const auto& sim : demo.instruments()) {
    const std::string port = sim->PortName();
    ASSERT_TRUE(QTest::qWaitFor([&] { return station->resultOf(port) > 0; }, 90000)) << port << " " << Cell(port, "Result");
    EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");
  }
  EXPECT_EQ(station->bayCount(), 4);
  station.reset();
}

}  // namespace
