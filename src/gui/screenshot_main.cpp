// orvabsl-screenshot FILE: the main window in the middle of an update of the
// demo's virtual HandRead, saved as a PNG for the documentation
// (scripts/screenshot runs it on a virtual display). It answers the
// data-erase warning, presses Start a second after start-up, saves the
// window when the progress bar passes 40 %, lets the update finish and ends. Its files go to a temporary
// folder; the remembered settings are left alone.
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "data_folder.h"
#include "demo_instrument.h"
#include "frm_main.h"
#include "line_clock.h"

namespace {

constexpr int kShotAtPercent = 40;
constexpr int kWatchIntervalMs = 5;

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvabsl-screenshot FILE.png\n");
    return 2;
  }
  const QString shotFile = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir folder;
  const std::unique_ptr<SimHost> sim = MakeDemoInstrument(false, SystemClock());
  if (!folder.isValid() || sim->Start() < 0) {
    std::fprintf(stderr, "orvabsl-screenshot: cannot start the virtual instrument\n");
    return 1;
  }

  MemorySettingsStore settings;
  AppEnvironment environment;
  environment.dataFolder = folder.path().toStdString();
  TfrmMain window(settings, environment);
  bool unexpectedBox = false;
  window.SetDialogHook([&unexpectedBox](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box && box->windowTitle() != "Data Erase Warning") {
      unexpectedBox = true;
      std::fprintf(stderr, "%s: %s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
    }
    dialog.accept();
  });
  auto* start = window.findChild<QPushButton*>("btnStart");
  auto* progress = window.findChild<QProgressBar*>("statusBar");
  window.show();
  window.app().AddExtraPort(sim->PortName(), DemoPortDisplayName(*sim));
  QTimer::singleShot(1000, start, &QPushButton::click);

  bool saved = false;
  QTimer watch;
  watch.setInterval(kWatchIntervalMs);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!saved && progress->value() >= kShotAtPercent) saved = window.grab().save(shotFile, "PNG");
    if (window.app().lastResult() != 0 && !window.app().updating()) QCoreApplication::quit();
  });
  watch.start();
  application.exec();
  if (!saved || unexpectedBox || window.app().lastResult() != 1) {
    std::fprintf(stderr, "orvabsl-screenshot: no screenshot (result %d)\n", static_cast<int>(window.app().lastResult()));
    return 1;
  }
  std::fprintf(stderr, "orvabsl-screenshot: %s written\n", argv[1]);
  return 0;
}
