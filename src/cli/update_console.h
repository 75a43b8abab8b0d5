// The update run of orvabsl-cli: the updater's logic on a console window,
// shared by `update` and `demo`.
#pragma once

#include <string>

#include "cli_context.h"

struct UpdateAsk {
  std::string port;
  // What the port list shows for the port; empty: as the system lists it.
  std::string portDisplay;
  std::string firmware;
  bool rep = false;
  bool factory = false;
  bool yes = false;
  std::string newSerialNumber;
  bool dontEraseData = false;
  // Where the backup file goes; empty: the data folder.
  std::string dataFolder;
};

// Checks the flags that need file or factory mode: an empty text, or the
// usage error to report.
std::string UpdateUsageError(const UpdateAsk& ask);

// Runs one update and reports it through the context. Returns the exit
// status.
int RunConsoleUpdate(CliContext& context, const UpdateAsk& ask);
