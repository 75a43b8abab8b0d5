// Entry of the web suites: an application object for the event loop (a
// widget application for the window's suite, on the platform the
// environment names, offscreen by default) and a settings folder of the
// suite's own, so no test reads or writes the user's settings.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#ifdef ORVA_WEB_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  QTemporaryDir settingsDir;
  qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
#ifdef ORVA_WEB_WIDGETS
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  TestApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
