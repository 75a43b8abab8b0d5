// orvabsl-cli run in-process, as the command-line suites drive it.
#pragma once

#include <string>
#include <vector>

#include "cli_context.h"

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
