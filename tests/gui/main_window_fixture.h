// The real main window on Qt's offscreen platform, with its own data folder,
// settings and an empty machine (no serial ports); a virtual instrument when
// a test asks for one. Every box and file dialog the window opens is
// recorded and answered by the fixture, never left to a timeout.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frm_main.h"
#include "demo_instrument.h"
#include "line_clock.h"
#include "updater_test_base.h"

struct ShownDialog {
  std::string title;
  std::string text;  // a box's text; empty for a file dialog
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool linesWhole = true;  // every line of the text fits the box's width
};

class MainWindowTest : public UpdaterTestBase {
 protected:
  static void SetUpTestSuite() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }

  std::unique_ptr<TfrmMain> frm;
  std::unique_ptr<SimHost> sim;
  std::vector<ShownDialog> dialogs;
  int versionChecks = 0;

  // The start-up version check is counted.
  AppEnvironment Environment(std::vector<std::string> arguments = {}) {
    AppEnvironment environment = UpdaterTestBase::Environment(std::move(arguments));
    environment.versionCheck = [this] { ++versionChecks; };
    return environment;
  }

  // Shows the window and waits until its start-up timers have run.
  void Open(std::vector<std::string> arguments = {}) { Open(Environment(std::move(arguments))); }
  void Open(AppEnvironment environment) {
    frm = std::make_unique<TfrmMain>(settings, std::move(environment));
    frm->SetDialogHook([this](QDialog& dialog) { Answer(dialog); });
    frm->show();
    Activate();
  }
  // Keys go to the active window; the offscreen platform has no window
  // manager that gives the window back its focus after a box closed.
  void Activate() {
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  }
  // Waits until the start-up timers have run, and activates the window.
  bool StartUpDone() {
    const bool done = QTest::qWaitFor([this] { return versionChecks > 0 || !frm->isVisible(); }, 5000);
    if (done && frm->isVisible()) Activate();
    return done;
  }

  // A virtual HandRead 1.37, selected in the port list.
  void Plug() {
    SimOptions options;
    options.version = "1.37";
    options.timeScale = 0.05;
    sim = MakeVirtualInstrument(options, "gui", SystemClock());
    ASSERT_EQ(sim->Start(), 1);
    frm->app().AddExtraPort(sim->PortName(), sim->ListedName() + " Virtual");
  }

  bool RunEnded() {
    return QTest::qWaitFor([this] { return frm->app().lastResult() != 0 && !frm->app().state().updating; }, 60000);
  }

  template <class T>
  T* Child(const char* name) const {
    T* child = frm->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const ShownDialog& dialog : dialogs) titles.push_back(dialog.title);
    return titles;
  }

  void TearDown() override {
    frm.reset();
    sim.reset();
  }

 private:
  // Every line of the box's text on a line of its own, unless the box is as
  // wide as it may be (three quarters of the screen): under wine the offscreen
  // platform's fall-back font draws the texts twice as wide as a desktop does.
  static bool LinesWhole(const QMessageBox& box) {
    const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label) return false;
    const int widest = box.screen()->availableGeometry().width() * 3 / 4;
    if (label->minimumWidth() >= widest) return true;
    const QFontMetrics metrics(label->font());
    for (const QString& line : box.text().split('\n')) {
      if (metrics.horizontalAdvance(line) > label->contentsRect().width()) return false;
    }
    return true;
  }

  // Boxes are answered OK, file dialogs cancelled.
  void Answer(QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (!box) {
      dialogs.push_back({dialog.windowTitle().toStdString(), "", QMessageBox::NoIcon});
      dialog.reject();
      return;
    }
    dialogs.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(), LinesWhole(*box)});
    box->button(QMessageBox::Ok)->click();
  }
};
