#include "cli_commands.h"

CliRun SetupPortsCommand(CLI::App& command);
CliRun SetupIdentifyCommand(CLI::App& command);

namespace {

const CliCommand kCommands[] = {
    {"ports", "list the serial ports (--all forces probing)", SetupPortsCommand},
    {"identify", "identify the instrument on a serial port", SetupIdentifyCommand},
};

}  // namespace

std::span<const CliCommand> CliCommands() { return kCommands; }
