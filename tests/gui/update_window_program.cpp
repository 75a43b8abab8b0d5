// The main window as a program of its own for the suites that stop it from
// outside: it opens offscreen with a data folder and an empty machine of the
// caller's, lists the instrument's port, presses Start and ends with the
// run's result (0 for success, 1 otherwise). Every box is answered OK.
//
//   gui_update_window PORT DATA_FOLDER
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

#include "frm_main.h"
#include "settings_store.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("Usage: gui_update_window PORT DATA_FOLDER\n", stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::string port = argv[1];
  const std::string dataFolder = argv[2];

  AppEnvironment environment;
  environment.dataFolder = dataFolder;
  // No port of the machine is listed: only the instrument's.
  environment.portOptions.sysfsRoot = dataFolder + "/no-sys";
  environment.portOptions.devRoot = dataFolder + "/no-dev";
  MemorySettingsStore settings;
  TfrmMain window(settings, environment);
  window.SetDialogHook([](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      std::fprintf(stderr, "Box: %s\n", box->windowTitle().toUtf8().constData());
      box->button(QMessageBox::Ok)->click();
    } else {
      dialog.reject();
    }
  });
  window.show();
  window.app().AddExtraPort(port, "Virtual HandRead");

  bool started = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!started) {
      started = true;
      window.findChild<QPushButton*>("btnStart")->click();
      return;
    }
    if (window.app().updating() || window.app().lastResult() == 0) return;
    std::fprintf(stderr, "Result: %d\n", static_cast<int>(window.app().lastResult()));
    application.exit(window.app().lastResult() > 0 ? 0 : 1);
  });
  watch.start();
  return application.exec();
}
