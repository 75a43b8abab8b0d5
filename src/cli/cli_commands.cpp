#include "cli_commands.h"

CliRun SetupPortsCommand(CLI::App& command);

namespace {

const CliCommand kCommands[] = {
    {"ports", "list the serial ports (--all forces probing)", SetupPortsCommand},
};

}  // namespace

std::span<const CliCommand> CliCommands() { return kCommands; }
