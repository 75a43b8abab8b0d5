// The station window on Qt's offscreen platform, with its own data folder,
// settings and a port list of virtual instruments the test plugs in (or a
// fake machine's list, where the main window's port list meets the bays).
// Every box the window opens is recorded and answered OK.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "config_folder.h"
#include "frm_station.h"
#include "memory_sim.h"
#include "orva_sim.h"
#include "plugged_ports.h"
#include "ports_in_use.h"
#include "updater_test_base.h"

class StationWindowTest : public UpdaterTestBase {
 protected:
  static void SetUpTestSuite() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui_station_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }

  TestConfigFolder config{dir.file("config")};  // the credential key stays in the test's folder
  PluggedPorts plugged;
  PortsInUse inUse;
  std::vector<std::unique_ptr<OrvaSim>> sims;
  std::unique_ptr<TfrmStation> station;
  std::vector<std::string> titles;

  // A virtual HandRead with `serialNumber` and `version`, not plugged in.
  OrvaSim& Instrument(const std::string& serialNumber, const std::string& version = "1.37",
                      uint32_t cutAfterFrames = 0) {
    SimOptions options;
    options.version = version;
    options.serialNumber = serialNumber;
    options.timeScale = 0.05;
    options.faults.cutAfterFrames = cutAfterFrames;
    sims.push_back(std::make_unique<OrvaSim>(options));
    EXPECT_EQ(sims.back()->Start(), 1);
    return *sims.back();
  }

  void Open(PortSource& ports) {
    station = std::make_unique<TfrmStation>(settings, Environment(), ports, inUse);
    station->SetDialogHook([this](QDialog& dialog) {
      titles.push_back(dialog.windowTitle().toStdString());
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        box->button(QMessageBox::Ok)->click();
      } else {
        dialog.reject();
      }
    });
    station->show();
  }
  void Open() { Open(plugged); }

  // Waits until the run on `port` ended (60 s at most): its result.
  int32_t Ended(const std::string& port, int32_t previous = 0) {
    const bool ended = QTest::qWaitFor([&] { return station->resultOf(port) != previous && !inUse.Holds(port); }, 60000);
    EXPECT_TRUE(ended) << port;
    return station->resultOf(port);
  }

  QTableWidget* Bays() const { return station->findChild<QTableWidget*>("tblBays"); }
  // The text of `port`'s bay in `column` (by heading).
  std::string Cell(const std::string& port, const std::string& heading) const {
    QTableWidget* table = Bays();
    int column = -1;
    for (int c = 0; c < table->columnCount(); ++c) {
      if (table->horizontalHeaderItem(c)->text().toStdString() == heading) column = c;
    }
    for (int row = 0; row < table->rowCount(); ++row) {
      if (table->item(row, 0)->data(Qt::UserRole).toString().toStdString() == port) {
        return table->item(row, column)->text().toStdString();
      }
    }
    return "(no bay)";
  }

  void TearDown() override {
    station.reset();
    sims.clear();
  }
};
