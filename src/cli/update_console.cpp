#include "update_console.h"


#include <iostream>

#include "cli_loader_host.h"
#include "command_text.h"
#include "cli_session.h"
#include "console_window.h"
#include "updater_app.h"

namespace {

constexpr size_t kNewSerialNumberMax = 15;

nlohmann::json identityReport(const InstrumentIdentity& identity) {
  return {{"type", identity.type},
          {"name", identity.name},
          {"versionText", identity.versionText},
          {"version", identity.version}};
}

}  // namespace

std::string UpdateUsageError(const UpdateAsk& ask) {
  if (!ask.firmware.empty() && !ask.rep && !ask.factory) return "--firmware needs --rep or --factory";
  if (!ask.newSerialNumber.empty() && !ask.factory) return "--new-sn needs --factory";
  // What the window's field takes: at most 15 characters, none of them a
  // blank or a control character (checked before anything is erased).
  if (ask.newSerialNumber.size() > kNewSerialNumberMax ||
      ask.newSerialNumber.find(' ') != std::string::npos ||
      HoldsControlCharacter(ask.newSerialNumber.c_str(), ask.newSerialNumber.size())) {
    return "--new-sn takes at most 15 characters, without blanks or control characters";
  }
  if (ask.dontEraseData && !ask.factory) return "--dont-erase-data needs --factory";
  return std::string();
}

ConsoleRunEnd UpdateOnConsole(CliContext& context, const UpdateAsk& ask, ConsoleWindow& window, bool severalPorts) {
  AppEnvironment environment;
  if (ask.rep) environment.arguments.push_back("-rep");
  if (ask.factory) environment.arguments.push_back("-factory");
  environment.dataFolder = ask.dataFolder.empty() ? context.dataFolder() : ask.dataFolder;
  environment.errorFile = context.log().fileName();
  environment.portOptions = context.portOptions();
  environment.clock = context.clock();
  environment.severalPorts = severalPorts;

  MemorySettingsStore settings;
  UpdaterApp app(window, settings, environment);
  window.Attach(&app);
  struct Detach {
    ConsoleWindow& window;
    ~Detach() { window.Attach(nullptr); }
  } detach{window};

  nlohmann::json report;
  const auto finish = [&](int32_t result, const std::string& text) {
    nlohmann::json boxes = nlohmann::json::array();
    for (const ConsoleBox& box : window.boxes()) boxes.push_back({{"title", box.title}, {"kind", box.kind}, {"text", box.text}});
    report["boxes"] = boxes;
    report["log"] = app.state().errorFileName;
    return ConsoleRunEnd{result, report, text};
  };
  const auto fail = [](int32_t result, const std::string& message) {
    return ConsoleRunEnd{result, nlohmann::json{{"error", message}}, "orvabsl-cli: " + message + "\n"};
  };

  // Start-up, and the boxes its timers show (a broken image ends here). The
  // pump is this thread's: runs on other threads keep their own. It only
  // takes the Ctrl-C presses and returns: the wait that calls it passes the
  // time on the run's own clock.
  const EventPumpHook previousPump = DSSetEventPump([&window](uint32_t) { window.ProcessInterrupts(); });
  struct PumpRestore {
    EventPumpHook hook;
    ~PumpRestore() { DSSetEventPump(hook); }
  } restorePump{previousPump};

  app.FormShow();
  // The access code and the boot guard word from the environment; a bad one
  // is an error, never quietly the default.
  std::string bootWordError;
  if (const int32_t rc = TakeBootWord(*app.state().loader, &bootWordError); rc < 0) return fail(rc, bootWordError);
  if (const char* code = getenv(kAccessCodeVariable); code && app.state().protocol->SetAccessCode(code) < 0) {
    return fail(-11, std::string(kAccessCodeVariable) + " must hold 1 to 8 decimal digits");
  }
  window.RunTimers();
  if (window.closed()) {
    return finish(app.state().loader->constructorResult(), "orvabsl-cli: the updater could not start\n");
  }
  if (!ask.firmware.empty()) {
    const int32_t opened = app.OpenFirmwareFile(ask.firmware);
    if (opened < 0) return finish(opened, "orvabsl-cli: the firmware file could not be opened\n");
  }
  app.AddExtraPort(ask.port, ask.portDisplay.empty() ? ask.port : ask.portDisplay);
  if (!ask.newSerialNumber.empty()) {
    app.PromptforSerialNumber1Click();
    window.SetNewSerialNumber(ask.newSerialNumber);
  }
  if (ask.dontEraseData) app.DontEraseData1Click();

  app.btnStartClick();
  window.RunTimers();

  // A run that never started (stopped before it began) is no success.
  const int32_t result = app.lastResult() != 0 ? app.lastResult() : kUpdateCancelled;
  const UpdaterState& state = app.state();
  report["seconds"] = app.lastSeconds();
  report["port"] = state.portName;
  report["identity"] = identityReport(app.foundIdentity());
  if (result > 0) report["newVersion"] = state.identity.version;
  report["stopped"] = window.closed();
  if (!app.keptBackupFile().empty()) report["backup"] = app.keptBackupFile();
  if (severalPorts && !app.serialNumber().empty()) report["serialNumber"] = app.serialNumber();
  std::string text;
  if (result > 0) {
    text = "Successfully updated firmware in " + std::to_string(app.lastSeconds()) + " seconds.\n";
  } else {
    text = "orvabsl-cli: the update failed (error " + std::to_string(result) + "); the port is released.";
    if (window.closed()) text += " It was stopped at your request; run the update again to complete it.";
    text += "\n";
  }
  text += "Log: " + state.errorFileName + "\n";
  if (!app.keptBackupFile().empty()) text += "Settings of an earlier update kept in: " + app.keptBackupFile() + "\n";
  return finish(result, text);
}

int RunConsoleUpdate(CliContext& context, const UpdateAsk& ask) {
  const bool terminal = context.errIsTerminal();
  ConsoleWindow window(context.err(), terminal, ask.yes);
  ConsoleInterrupts interrupts;
  const ConsoleRunEnd end = UpdateOnConsole(context, ask, window, false);
  return context.Finish(end.result, end.report, end.text);
}
