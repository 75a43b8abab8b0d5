// The commands of orvabsl-cli. A command lives in its own file
// (cmd_<name>.cpp) and is listed once in the table of cli_commands.cpp.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <span>

#include "cli_context.h"

// Runs a parsed command and returns the exit status (CliExit).
using CliRun = std::function<int(CliContext&)>;

struct CliCommand {
  const char* name;
  const char* description;
  // Adds the command's own options to its subcommand and returns what runs
  // the command once the line is parsed.
  CliRun (*setup)(CLI::App& command);
};

// Every command, in the order the help lists them.
std::span<const CliCommand> CliCommands();
