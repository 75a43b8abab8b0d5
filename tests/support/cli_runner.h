// orvabsl-cli run in-process, as the command-line suites drive it.
#pragma once

#include <string>
#include <vector>

#include "cli_context.h"
#include "temp_dir.h"

struct CliOutcome {
  int status;
  std::string out;
  std::string err;
};

// Runs `orvabsl-cli args...` (the program name is added) with ports looked
// up under `ports` and the links keeping time by `clock` (null: the system
// clock).
CliOutcome RunCliInProcess(const std::vector<std::string>& args, const PortEnumOptions& ports = {},
                           LineClock* clock = nullptr);

// Runs `orvabsl-cli --data-dir DATA args...` on an empty machine below
// `dir` (no serial port is listed), as most command-line suites do.
CliOutcome RunCliOnEmptyMachine(const TempDir& dir, const std::string& dataFolder, std::vector<std::string> args,
                                LineClock* clock = nullptr);
