#include "cli_commands.h"

CliRun SetupPortsCommand(CLI::App& command);
CliRun SetupSessionCommand(CLI::App& command);

namespace {

const CliCommand kCommands[] = {
    {"ports", "list the serial ports (--all forces probing)", SetupPortsCommand},
    {"session", "connect to an instrument, show what it is and run session checks", SetupSessionCommand},
};

}  // namespace

std::span<const CliCommand> CliCommands() { return kCommands; }
