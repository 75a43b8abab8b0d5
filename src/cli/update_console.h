// The update run of orvabsl-cli on a console, shared by `update`, `demo`,
// several ports at once and the station.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli_context.h"
#include "port_enum.h"
#include "run_record_file.h"

class ConsoleObserver;

struct UpdateAsk {
  std::string port;
  // `update` with several --port, or --all-ports: one run per port at once.
  std::vector<std::string> ports;
  bool allPorts = false;
  // What the port list shows for the port; empty: as the system lists it.
  std::string portDisplay;
  std::string firmware;
  bool rep = false;
  bool factory = false;
  bool yes = false;
  std::string newSerialNumber;
  bool dontEraseData = false;
  // --restore-from: the backup an update restores instead of a capture.
  std::string restoreFrom;
  // Where the backup file goes; empty: the data folder.
  std::string dataFolder;
  // --record: the production record every finished run is appended to;
  // empty: none. The firmware it names is found once, before the runs.
  std::string recordFile;
  RecordedFirmware recordedFirmware;
};

// Adds --record to an updating command.
void AddRecordOption(CLI::App& command, UpdateAsk& ask);

// Checks `ask.recordFile` before any instrument is touched and names the
// firmware the records give: the exit status when the file cannot be
// written (reported as a failure naming the file), nothing otherwise.
std::optional<int> RefusedRecordFile(CliContext& context, UpdateAsk& ask);

// Checks the flags that need file or factory mode: an empty text, or the
// usage error to report.
std::string UpdateUsageError(const UpdateAsk& ask);

// The end of one update on a console: its result, the report --json prints
// and the text printed without it.
struct ConsoleRunEnd {
  int32_t result = 0;
  nlohmann::json report;
  std::string text;
};

// Whether the run updated the firmware but did not write all of the
// instrument's settings back.
bool SettingsShort(const ConsoleRunEnd& end);

// The ports the system lists, read once: listing opens every port for a
// moment.
std::vector<PortEntry> ListPorts(const CliContext& context);

// Runs one update of `ask.port` shown by `observer`, which takes the
// console's Ctrl-C presses; prints nothing of its end. `severalPorts`: one
// of several runs at once (UpdateRequest::severalPorts).
ConsoleRunEnd UpdateOnConsole(CliContext& context, const UpdateAsk& ask, ConsoleObserver& observer,
                              bool severalPorts);

// Runs one update and reports it through the context. Returns the exit
// status.
int RunConsoleUpdate(CliContext& context, const UpdateAsk& ask);
