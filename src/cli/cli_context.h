// What every command of orvabsl-cli shares: the global options, the data
// folder and the log, where output goes, and how a command reports its result.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "orva_log.h"
#include "port_enum.h"
#include "timing.h"

// Exit status of orvabsl-cli.
enum CliExit : int {
  kCliExitOk = 0,      // the operation succeeded
  kCliExitFailed = 1,  // the operation failed (a negative result)
  kCliExitUsage = 2,   // unknown command or option, missing argument
  // The firmware was updated but not all of the instrument's settings went
  // back (a failure of another run of the same command wins).
  kCliExitSettingsShort = 3,
};

// The level the updater's log is written at.
constexpr uint32_t kCliLogLevel = kLogDetail;

// Options given before (or after) the command.
struct CliGlobalOptions {
  bool json = false;     // --json: stdout holds exactly one JSON object
  std::string logFile;   // --log: the error file; "" means the data folder's
  std::string dataDir;   // --data-dir: the data folder; "" means the default
};

// The system the CLI runs on: its output streams and where devices are found.
struct CliEnvironment {
  std::ostream* out;
  std::ostream* err;
  PortEnumOptions ports;
  LineClock* clock = nullptr;  // the clock the links keep; null: the system clock
};

class CliContext {
 public:
  CliContext(CliGlobalOptions options, const CliEnvironment& environment);

  // Creates the data folder and the log. On failure reports it (as a result
  // object with --json) and returns the negated errno; 0 otherwise.
  int32_t Prepare();

  bool json() const { return options_.json; }
  const std::string& dataFolder() const { return dataFolder_; }
  OrvaLog& log() { return *log_; }
  const PortEnumOptions& portOptions() const { return environment_.ports; }
  LineClock* clock() const { return environment_.clock; }
  std::ostream& out() { return *environment_.out; }
  std::ostream& err() { return *environment_.err; }
  // Whether the error stream is the program's own and a terminal: progress
  // bars and redrawn boards go only there.
  bool errIsTerminal() const;

  // Ends a command with its result code. With --json, prints `report` with
  // "result" added as one JSON object; otherwise prints `text` (to stderr
  // when the result is negative). Returns the exit status: with
  // `settingsShort`, a success is 3.
  int Finish(int32_t result, nlohmann::json report, std::string_view text, bool settingsShort = false);

  // Ends a command that failed with a message of its own.
  int Fail(int32_t result, const std::string& message);

 private:
  CliGlobalOptions options_;
  CliEnvironment environment_;
  std::string dataFolder_;
  std::unique_ptr<OrvaLog> log_;
};
