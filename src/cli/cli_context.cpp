/*
 * Sets up the data folder and log a command works with, and turns its result code into output and
 * an exit status. Prepare must succeed before log() is used, since the log pointer is null until
 * then. Fail goes through Finish, so both follow the same --json and stream rules.
 */
#include "cli_context.h"

#include <cstring>
#include <iostream>
#include <ostream>

#include "console.h"
#include "data_folder.h"

CliContext::CliContext(CliGlobalOptions options, const CliEnvironment& environment)
    : options_(std::move(options)), environment_(environment) {}

int32_t CliContext::Prepare() {
  dataFolder_ = options_.dataDir.empty() ? DefaultDataFolder() : options_.dataDir;
  int32_t created = CreateDataFolder(dataFolder_);
  if (created < 0) {
    Fail(created, "cannot create the data folder " + dataFolder_ + ": " + std::strerror(-created));
    return created;
  }
  // Opened after the folder exists, because the default error file lies inside it.
  const std::string logFile = options_.logFile.empty() ? ErrorFileIn(dataFolder_) : options_.logFile;
  log_ = std::make_unique<OrvaLog>(logFile, kCliLogLevel);
  return 0;
}

int CliContext::Finish(int32_t result, nlohmann::json report, std::string_view text, bool settingsShort) {
  if (options_.json) {
    report["result"] = result;
    // Device strings may hold bytes that are not UTF-8: they are replaced.
    out() << report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    (result < 0 ? err() : out()) << text;
  }
  // A failure wins over settingsShort: -5 with the flag set gives 1, while 0 with it gives 3.
  if (result < 0) return kCliExitFailed;
  return settingsShort ? kCliExitSettingsShort : kCliExitOk;
}

// Finish goes by the sign alone, so the result must be negative; 0 would exit as a success.
int CliContext::Fail(int32_t result, const std::string& message) {
  return Finish(result, nlohmann::json{{"error", message}}, "orvabsl-cli: " + message + "\n");
}

// The address comparison keeps a substituted stream from counting as a terminal even when the
// process has one.
bool CliContext::errIsTerminal() const { return environment_.err == &std::cerr && StandardErrorIsTerminal(); }
