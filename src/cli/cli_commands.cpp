/*
 * Binds each subcommand's name and help text to the function that sets it up, and hands the table
 * out as a read-only span. A setup function adds its options to the CLI11 subcommand it is given
 * and returns a CliRun. That callable runs later, once the line is parsed, so option values have
 * to outlive the setup call; cmd_flash.cpp, for one, keeps them in a shared_ptr that the callable
 * captures.
 */
#include "cli_commands.h"

// cli_commands.h does not declare these, so a new command needs a declaration here as well as its
// row below.
CliRun SetupPortsCommand(CLI::App& command);
CliRun SetupIdentifyCommand(CLI::App& command);
CliRun SetupFlashCommand(CLI::App& command);
CliRun SetupBslCheckCommand(CLI::App& command);
CliRun SetupDumpCommand(CLI::App& command);
CliRun SetupSessionCommand(CLI::App& command);
CliRun SetupSettingsCommand(CLI::App& command);
CliRun SetupUpdateCommand(CLI::App& command);
CliRun SetupStationCommand(CLI::App& command);
CliRun SetupDemoCommand(CLI::App& command);
CliRun SetupRecordCommand(CLI::App& command);
CliRun SetupCheckVersionCommand(CLI::App& command);
CliRun SetupFeedbackCommand(CLI::App& command);

namespace {

// Row order is the order of the help, so moving a row changes what users see.
const CliCommand kCommands[] = {
    {"ports", "list the serial ports (--all forces probing)", SetupPortsCommand},
    {"identify", "identify the instrument on a serial port", SetupIdentifyCommand},
    {"flash", "program the firmware image through the instrument's loader", SetupFlashCommand},
    {"bsl-check", "probe whether the instrument's loader is running", SetupBslCheckCommand},
    {"dump", "write the firmware image as the loader sends it", SetupDumpCommand},
    {"session", "connect to an instrument, show what it is and run session checks", SetupSessionCommand},
    {"settings", "save an instrument's settings to a file, or restore them from one", SetupSettingsCommand},
    {"update", "update an instrument's firmware, keeping its settings", SetupUpdateCommand},
    {"station", "update each instrument as it is plugged in, several at once, until Ctrl-C", SetupStationCommand},
    {"demo", "update a virtual HandRead 1.37 to the built-in firmware, without hardware", SetupDemoCommand},
    {"record", "show a record file of updates as a table, picked by time or serial number", SetupRecordCommand},
    {"check-version", "ask the version service whether newer firmware exists", SetupCheckVersionCommand},
    {"feedback", "send a feedback, the error file and a chosen file to Orvalis", SetupFeedbackCommand},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const CliCommand> CliCommands() { return kCommands; }
