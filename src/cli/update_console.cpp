#include "update_console.h"


#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "builtin_image.h"
#include "cli_loader_host.h"
#include "cli_session.h"
#include "command_text.h"
#include "computer_name.h"
#include "console_observer.h"
#include "data_folder.h"
#include "device_settings_record.h"
#include "files.h"
#include "iso_time.h"
#include "port_backups.h"
#include "port_identity.h"
#include "run_summary.h"
#include "update_run.h"
#include "updater_notices.h"

namespace {

nlohmann::json identityReport(const InstrumentIdentity& identity) {
  return {{"type", identity.type},
          {"name", identity.name},
          {"versionText", identity.versionText},
          {"version", identity.version}};
}

// The text that ended a run: on success what the status line says, else the
// last box that told or asked the user, the run's own error, or that it was
// stopped.
std::string endingMessage(int32_t result, const UpdateOutcome& outcome, const ConsoleObserver& observer,
                          const std::string& error) {
  if (result > 0 && outcome.settingsRestored != SettingsRestored::kAll) {
    return SuccessText(outcome.seconds) + " Settings restored: " + SettingsRestoredName(outcome.settingsRestored) + ".";
  }
  if (result > 0) return SuccessText(outcome.seconds);
  if (!error.empty()) return error;
  const std::vector<ConsoleBox>& boxes = observer.boxes();
  for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
    if (box->kind == "error" || box->kind == "ask") return box->text;
  }
  return observer.stopped() ? "stopped at your request" : std::string();
}

// The record of a finished run. `serialNumber`: what the instrument held,
// read before the run changed it or, for a run that found the loader
// running, from the backup it restored.
RunRecord recordOf(const UpdateAsk& ask, int32_t result, const UpdateOutcome& outcome,
                   const std::string& serialNumber, const std::string& message) {
  RunRecord record;
  record.time = IsoUtcText(std::time(nullptr));
  record.computer = ComputerName();
  record.port = ask.port;
  // A run that found the loader running knows the kind only from the
  // firmware it started.
  const InstrumentIdentity& kind = outcome.found.type != 0 || result <= 0 ? outcome.found : outcome.identity;
  record.instrumentType = kind.type;
  record.instrument = kind.name;
  record.serialNumber = serialNumber;
  if (result > 0) record.newSerialNumber = ask.newSerialNumber;
  if (outcome.found.type != 0 && outcome.found.version != 0) {
    record.versionBefore = VersionNumberText(outcome.found.version);
  }
  if (result > 0) record.versionAfter = VersionNumberText(outcome.identity.version);
  record.firmwareFile = ask.recordedFirmware.name;
  record.firmwareSha256 = ask.recordedFirmware.sha256;
  record.result = result;
  record.message = message;
  record.seconds = outcome.seconds;
  // The backup kept aside, or the run's own left by a failure.
  uint64_t size = 0;
  if (!outcome.keptBackupFile.empty()) {
    record.backupFile = outcome.keptBackupFile;
  } else if (result <= 0 && !outcome.settingsFile.empty() && FileSize(outcome.settingsFile, &size) == 0) {
    record.backupFile = outcome.settingsFile;
  }
  record.programVersion = ORVA_VERSION;
  return record;
}

}  // namespace

void AddRecordOption(CLI::App& command, UpdateAsk& ask) {
  command.add_option("--record", ask.recordFile,
                     "append a record of every finished run to FILE (CSV when it ends in .csv, else JSON Lines)")
      ->type_name("FILE");
}

std::optional<int> RefusedRecordFile(CliContext& context, UpdateAsk& ask) {
  if (ask.recordFile.empty()) return std::nullopt;
  if (const int32_t checked = CheckRecordFile(ask.recordFile); checked < 0) {
    return context.Fail(checked, "cannot write the record file " + ask.recordFile + ": " + std::strerror(-checked));
  }
  // A firmware file that cannot be read is the run's own error to report;
  // its records name it without a digest.
  if (RecordedFirmwareOf(ask.firmware, &ask.recordedFirmware) < 0) {
    ask.recordedFirmware = {FileNameOf(ask.firmware), std::string()};
  }
  return std::nullopt;
}

std::string UpdateUsageError(const UpdateAsk& ask) {
  if (!ask.firmware.empty() && !ask.rep && !ask.factory) return "--firmware needs --rep or --factory";
  if (!ask.newSerialNumber.empty() && !ask.factory) return "--new-sn needs --factory";
  // What the window's field takes: none of its characters a blank or a
  // control character (checked before anything is erased).
  if (ask.newSerialNumber.size() > kSerialNumberMaxLength ||
      ask.newSerialNumber.find(' ') != std::string::npos ||
      HoldsControlCharacter(ask.newSerialNumber.c_str(), ask.newSerialNumber.size())) {
    return "--new-sn takes at most " + std::to_string(kSerialNumberMaxLength) +
           " characters, without blanks or control characters";
  }
  if (ask.dontEraseData && !ask.factory) return "--dont-erase-data needs --factory";
  return std::string();
}

std::vector<PortEntry> ListPorts(const CliContext& context) {
  PortEntry table[kPortTableSize];
  int32_t count = kPortTableSize;
  if (CommPortEnum(nullptr, table, &count, false, context.portOptions()) <= 0) count = 0;
  return std::vector<PortEntry>(table, table + count);
}

bool SettingsShort(const ConsoleRunEnd& end) {
  return end.result > 0 && end.report.value("settingsRestored", std::string("all")) != "all";
}

ConsoleRunEnd UpdateOnConsole(CliContext& context, const UpdateAsk& ask, ConsoleObserver& observer, bool severalPorts) {
  UpdateRequest request;
  request.portName = ask.port;
  // The run looks at its own port alone: listing every port would open each.
  request.portText = ask.portDisplay.empty() ? PortDisplayNameOf(ask.port, context.portOptions()) : ask.portDisplay;
  request.portAdapter = PortAdapterIdentity(ask.port, context.portOptions());
  request.restoreFrom = ask.restoreFrom;
  request.frontEnd = FrontEnd::kConsole;
  request.instrumentName = InstrumentTypeName(kBuildType);
  request.caption = UpdaterCaption();
  request.dataFolder = ask.dataFolder.empty() ? context.dataFolder() : ask.dataFolder;
  CreateDataFolder(request.dataFolder);
  request.fileMode = ask.rep || ask.factory;
  request.factoryMode = ask.factory;
  request.dontEraseData = ask.dontEraseData;
  request.severalPorts = severalPorts;
  observer.SetNewSerialNumber(ask.newSerialNumber);

  // The run's own log on the command's error file: of several runs, each
  // marks its lines with its port.
  const std::string errorFile = context.log().fileName();
  OrvaLog log(errorFile, kLogDetail);
  LineClock* clock = context.clock();
  Orva_protocol session(&log, kDefaultAccessCode, clock);
  OrvaBSLHost loader(&log, EmbeddedFirmwareImage(), clock);

  nlohmann::json report;
  UpdateOutcome outcome;
  const auto tell = [&](const std::string& text, const std::string& title, MessageKind kind) {
    observer.Tell(text, title, kind);
    LogToldUser(log, text);
  };
  // The run's record, on the disk before its end is printed. A record that
  // cannot be written is told, and the run's result stays.
  const auto record = [&](int32_t result, std::string* text, const std::string& error) {
    if (ask.recordFile.empty()) return;
    const std::string serialNumber =
        outcome.serialNumber.empty() ? CapturedSerialNumber(session) : outcome.serialNumber;
    const RunRecord entry =
        recordOf(ask, result, outcome, serialNumber, endingMessage(result, outcome, observer, error));
    const int32_t written = AppendRunRecord(ask.recordFile, entry);
    if (written >= 0) return;
    const std::string message = "could not write the record file " + ask.recordFile + ": " + std::strerror(-written);
    log.LogPrint(kLogFailure, "OrvaBSL Host", "Could not write the record file %s (error %d)",
                 ask.recordFile.c_str(), static_cast<int>(written));
    report["recordError"] = message;
    *text += "orvabsl-cli: " + message + "\n";
  };
  const auto finish = [&](int32_t result, std::string text) {
    record(result, &text, std::string());
    nlohmann::json boxes = nlohmann::json::array();
    for (const ConsoleBox& box : observer.boxes()) {
      boxes.push_back({{"title", box.title}, {"kind", box.kind}, {"text", box.text}});
    }
    report["boxes"] = boxes;
    report["log"] = errorFile;
    return ConsoleRunEnd{result, report, text};
  };
  const auto fail = [&](int32_t result, const std::string& message) {
    report["error"] = message;
    std::string text = "orvabsl-cli: " + message + "\n";
    record(result, &text, message);
    return ConsoleRunEnd{result, report, text};
  };

  // The pump is this thread's: runs on other threads keep their own. It only
  // takes the Ctrl-C presses and returns: the wait that calls it passes the
  // time on the run's own clock.
  const EventPumpHook previousPump = DSSetEventPump([&observer](uint32_t) { observer.ProcessInterrupts(); });
  struct PumpRestore {
    EventPumpHook hook;
    ~PumpRestore() { DSSetEventPump(hook); }
  } restorePump{previousPump};

  // The access code and the boot guard word from the environment; a bad one
  // is an error, never quietly the default.
  std::string bootWordError;
  if (const int32_t rc = TakeBootWord(loader, &bootWordError); rc < 0) return fail(rc, bootWordError);
  if (const char* code = getenv(kAccessCodeVariable); code && session.SetAccessCode(code) < 0) {
    return fail(-11, std::string(kAccessCodeVariable) + " must hold 1 to 8 decimal digits");
  }
  // The start's boxes: a broken image ends here.
  if (const int32_t code = loader.constructorResult(); code < 0) {
    tell(LaunchErrorText(code, request.caption), kLaunchErrorTitle, MessageKind::kError);
    LogLaunchError(log, code);
    return finish(code, "orvabsl-cli: the updater could not start\n");
  }
  if (WarnsOfDataErase(request.fileMode)) {
    tell(DataEraseWarningText(request.caption, request.instrumentName), kDataEraseWarningTitle,
         MessageKind::kWarning);
  }
  if (!ask.firmware.empty()) {
    const FirmwareFileOpening opening = OpenFirmwareFileIn(loader, ask.firmware, request.caption);
    if (!opening.boxText.empty()) tell(opening.boxText, opening.boxTitle, opening.boxKind);
    if (opening.result < 0) return finish(opening.result, "orvabsl-cli: the firmware file could not be opened\n");
    if (opening.boxText.empty()) {
      request.instrumentName = InstrumentTypeName(loader.instrumentType());
      request.imageVersion = static_cast<uint32_t>(loader.firmwareVersion());
    }
  }

  // A run stopped before it began never starts, and is no success.
  observer.ProcessInterrupts();
  outcome.result = kUpdateCancelled;
  if (!observer.stopped()) {
    observer.BeginRun(request.caption, request.instrumentName);
    outcome = RunUpdate(request, UpdateTools{log, session, loader, clock ? *clock : SystemClock()}, observer);
    observer.EndRun();
  }

  const int32_t result = outcome.result;
  report["seconds"] = outcome.seconds;
  report["port"] = ask.port;
  report["identity"] = identityReport(outcome.found);
  if (result > 0) {
    report["newVersion"] = outcome.identity.version;
    report["settingsRestored"] = SettingsRestoredName(outcome.settingsRestored);
  }
  if (outcome.resumed) report["resumed"] = true;
  if (!outcome.unboundBackups.empty()) report["unboundBackups"] = outcome.unboundBackups;
  report["stopped"] = observer.stopped();
  if (!outcome.keptBackupFile.empty()) report["backup"] = outcome.keptBackupFile;
  if (severalPorts && !outcome.serialNumber.empty()) report["serialNumber"] = outcome.serialNumber;
  std::string text;
  if (result > 0) {
    text = SuccessText(outcome.seconds) + "\n";
    if (outcome.settingsRestored != SettingsRestored::kAll) {
      text += std::string("orvabsl-cli: the firmware was updated, but ") +
              (outcome.settingsRestored == SettingsRestored::kSome ? "only some" : "none") +
              " of the instrument's settings were restored.\n";
    }
  } else {
    text = "orvabsl-cli: the update failed (error " + std::to_string(result) + "); the port is released.";
    if (observer.stopped()) text += " It was stopped at your request; run the update again to complete it.";
    text += "\n";
  }
  text += "Log: " + errorFile + "\n";
  if (!outcome.keptBackupFile.empty()) {
    text += "Settings of an earlier update kept in: " + outcome.keptBackupFile + "\n";
  }
  return finish(result, text);
}

int RunConsoleUpdate(CliContext& context, const UpdateAsk& ask) {
  const bool terminal = context.errIsTerminal();
  ConsoleObserver observer(context.err(), terminal, ask.yes);
  ConsoleInterrupts interrupts;
  const ConsoleRunEnd end = UpdateOnConsole(context, ask, observer, false);
  return context.Finish(end.result, end.report, end.text, SettingsShort(end));
}
