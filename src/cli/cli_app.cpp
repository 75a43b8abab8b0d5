/*
 * Takes the program from its arguments to an exit status. Parsing fills the global options and
 * marks the chosen command; a context is then prepared from those options and handed to that
 * command's run function. Usage errors end the run before a context exists, and a standard
 * exception that escapes becomes a message and the failed status.
 */
#include "cli_app.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <utility>
#include <vector>

#include "cli_commands.h"

namespace {

int RunParsed(int argc, const char* const* argv, const CliEnvironment& environment) {
  CLI::App app{"Updates the firmware of Orvalis instruments over a serial port.", "orvabsl-cli"};
  app.set_version_flag("--version", ORVA_VERSION);
  app.footer(
      "Exit status: 0 success, 1 the operation failed, 2 usage error, 3 the firmware was updated but not\n"
      "all of the instrument's settings were restored.\n"
      "Run 'orvabsl-cli COMMAND --help' for the options of a command.");
  // Options of the program are accepted after the command as well.
  app.fallthrough();
  // At most one command; an unknown word is reported as not expected.
  app.require_subcommand(0, 1);

  // The options below are bound to these fields, which hold the user's values only after parse has
  // run.
  CliGlobalOptions global;
  app.add_flag("--json", global.json, "print exactly one JSON object on stdout");
  app.add_option("--log", global.logFile, "the error file (default: the one in the data folder)")->type_name("FILE");
  app.add_option("--data-dir", global.dataDir, "the data folder (default: $XDG_DATA_HOME/Orvalis/OrvaBSL)")
      ->type_name("DIR");

  // Pairs each subcommand with the function its setup returned, so the parsed one can be found and
  // run.
  std::vector<std::pair<CLI::App*, CliRun>> commands;
  for (const CliCommand& command : CliCommands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    commands.emplace_back(sub, command.setup(*sub));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests also arrive as a ParseError, with exit code 0; the library's other
    // codes all become the usage status.
    return app.exit(e, *environment.out, *environment.err) == 0 ? kCliExitOk : kCliExitUsage;
  }

  // Parsing accepts zero subcommands, so a missing command is caught here.
  auto chosen = std::find_if(commands.begin(), commands.end(), [](const auto& command) { return command.first->parsed(); });
  if (chosen == commands.end()) {
    *environment.err << "A command is required\nRun with --help for more information.\n";
    return kCliExitUsage;
  }

  CliContext context(global, environment);
  if (context.Prepare() < 0) return kCliExitFailed;
  return chosen->second(context);
}

}  // namespace

int RunCli(int argc, const char* const* argv, const CliEnvironment& environment) {
  try {
    return RunParsed(argc, argv, environment);
  } catch (const std::exception& e) {
    *environment.err << "orvabsl-cli: " << e.what() << '\n';
    return kCliExitFailed;
  }
}
