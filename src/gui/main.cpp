// orvabsl: the updater's window.
//   orvabsl [-rep] [-factory]          update an instrument on a serial port
//   orvabsl --demo [--pace]            update a virtual HandRead 1.37 instead
//   orvabsl --station [--demo]         the station window alone (with --demo:
//                                      four virtual HandReads plugged in)
//   orvabsl --help                     print the usage and end
// With --demo a virtual instrument runs inside the program (on a
// pseudo-terminal, or on a port in memory where the system has none), is
// listed as "<port> Virtual HandRead (demo)" and selected; its backup file
// goes to the "demo" folder inside the data folder, and the remembered
// settings are left alone. --pace runs its line at 9600 baud.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "data_folder.h"
#include "demo_instrument.h"
#include "feedback_opening.h"
#include "folders.h"
#include "frm_main.h"
#include "frm_record.h"
#include "frm_station.h"
#include "frm_web.h"
#include "library_search.h"
#include "line_clock.h"
#include "plugged_ports.h"
#include "ports_in_use.h"
#include "qt_settings_store.h"
#include "station_demo.h"
#include "web_settings.h"

namespace {

constexpr const char* kUsage =
    "Usage: orvabsl [-rep] [-factory] [--demo [--pace]] [--station]\n"
    "The updater's window: pick the instrument's port and press Start.\n"
    "\n"
    "Options:\n"
    "  -rep        file mode: File > Open Firmware File... opens a TI-Text firmware file\n"
    "  -factory    file mode with Settings > Don't Erase Data and Replace Serial Number\n"
    "  --demo      update a virtual HandRead 1.37 inside the program\n"
    "  --pace      with --demo: run the virtual instrument's line at 9600 baud\n"
    "  --station   open the station window: every instrument plugged in is updated\n"
    "  -h, --help  print this help and exit\n";

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

int run(QApplication& application) {
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  const bool demo = arguments.removeAll("--demo") > 0;
  const bool pace = arguments.removeAll("--pace") > 0;
  const bool stationAlone = arguments.removeAll("--station") > 0;

  AppEnvironment environment;
  for (const QString& argument : arguments) environment.arguments.push_back(argument.toStdString());

  std::unique_ptr<SimHost> sim;
  QtSettingsStore userSettings;
  MemorySettingsStore demoSettings;
  // The ports of the station's runs: the main window's list never opens them.
  PortsInUse stationPorts;
  environment.portOptions.leftAlone = stationPorts.LeftAlone();
  if (demo) {
    const std::string dataFolder = DefaultDataFolder();
    environment.dataFolder = FileInFolder(dataFolder, "demo");
    environment.errorFile = ErrorFileIn(dataFolder);
  }
  SettingsStore& settings = demo ? static_cast<SettingsStore&>(demoSettings) : userSettings;
  SystemPortSource systemPorts(environment.portOptions);
  PluggedPorts demoPorts;
  PortSource& stationPortList = demo ? static_cast<PortSource&>(demoPorts) : systemPorts;
  std::unique_ptr<TfrmStation> station;
  const auto openStation = [&] {
    if (!station) station = std::make_unique<TfrmStation>(settings, environment, stationPortList, stationPorts);
    station->show();
    station->raise();
    station->activateWindow();
  };
  if (stationAlone) {
    std::unique_ptr<StationDemo> stationDemo;
    if (demo) {
      stationDemo = std::make_unique<StationDemo>(demoPorts, stationPorts, SystemClock());
      if (const int32_t started = stationDemo->Start(); started < 0) {
        std::fprintf(stderr, "orvabsl: cannot start the virtual instruments (error %d)\n", static_cast<int>(started));
        return 1;
      }
    }
    openStation();
    if (stationDemo) stationDemo->Run();
    const int status = application.exec();
    station.reset();
    return status;
  }
  if (demo) {
    sim = MakeDemoInstrument(pace, SystemClock());
    const int32_t started = sim->Start();
    if (started < 0) {
      std::fprintf(stderr, "orvabsl: cannot start the virtual instrument (error %d)\n", static_cast<int>(started));
      return 1;
    }
    std::fprintf(stderr, "A virtual HandRead %s is on %s.\n", kDemoFirmwareVersion, sim->PortName().c_str());
  }

  // The web services' settings live in the user's store, also for the demo.
  const WebSettings webSettings = LoadWebSettings(userSettings);
  environment.makerWebSite = "https://" + webSettings.siteHost;
  // The feedback window exists once the main window has started up; the
  // silent version check its timer runs comes later.
  std::unique_ptr<TfrmWeb> web;
  TfrmMain* mainWindow = nullptr;
  const auto checkVersion = [&web, &mainWindow](bool silent) {
    if (!web || !mainWindow) return;
    const UpdaterApp& app = mainWindow->app();
    web->CheckVersion(app.imageVersion(), app.versionFinderPath(), silent, app.Caption());
  };
  environment.versionCheck = [checkVersion] { checkVersion(true); };

  TfrmMain window(settings, environment);
  mainWindow = &window;
  window.show();
  web = std::make_unique<TfrmWeb>(&window.app().log(), &window);
  web->SetWebSettings(webSettings);
  window.FollowFeedbackItem(web.get());
  window.SetVersionCheckHook([checkVersion] { checkVersion(false); });
  window.SetFeedbackHook([&web, &window, &webSettings] {
    const UpdaterApp& app = window.app();
    const std::string caption = app.Caption();
    FeedbackInfo info;
    info.productName = caption;
    info.versionText = app.imageDescription();
    info.defaultRecipient = webSettings.recipient;
    info.alwaysAttached = {app.errorFileName(), "", ""};
    info.dialogFolder = HomeFolder();
    web->SetFeedbackInfo(info);
    PrepareFeedbackErrorFile(app.log(), caption);
    web->ShowFeedback();
  });
  window.SetStationHooks({openStation,
                          [&window, &settings] {
                            ChooseProductionRecord(&window, settings, [](QDialog& dialog) { return dialog.exec(); });
                          },
                          [&window, &settings] {
                            TfrmRecord view(settings.ReadString(kKeyProductionRecord).value_or(""), &window);
                            view.exec();
                          }});
  if (sim) window.app().AddExtraPort(sim->PortName(), DemoPortDisplayName(*sim));
  const int status = application.exec();
  // The feedback window is a child of the main window: it goes first, once;
  // the station's runs end before the main window goes.
  web.reset();
  station.reset();
  return status;
}

// On Windows Qt's plugins come only from the program's own folders
// (platforms/, styles/), never from a folder the environment names.
void KeepPluginsToTheProgramsFolder() {
#ifdef Q_OS_WIN
  qunsetenv("QT_PLUGIN_PATH");
  qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
  QCoreApplication::setLibraryPaths({QString::fromStdString(ProgramFolder())});
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything loads a DLL: none from the program's folder by name.
  LoadLibrariesFromSystemFolderOnly();
  // The usage needs no display: it is printed before the window system is opened.
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  KeepPluginsToTheProgramsFolder();
  QApplication application(argc, argv);
  QApplication::setApplicationName(kSettingsApplication);
  try {
    return run(application);
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, kSettingsApplication, QString::fromUtf8(e.what()));
  }
  return 0;
}
