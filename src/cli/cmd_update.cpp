// orvabsl-cli update --port P [--firmware FILE] [--rep] [--factory] [--yes]
//                    [--new-sn SN] [--dont-erase-data]
// The whole update of an instrument, as Start runs it in the window.
#include <memory>

#include "cli_commands.h"
#include "update_console.h"

CliRun SetupUpdateCommand(CLI::App& command) {
  auto ask = std::make_shared<UpdateAsk>();
  command.add_option("--port", ask->port, "the serial port (as `ports` lists it)")->required()->type_name("P");
  command.add_option("--firmware", ask->firmware, "load this TI-Text file instead of the built-in image")
      ->type_name("FILE");
  command.add_flag("--rep", ask->rep, "file mode: firmware files, overridable checks");
  command.add_flag("--factory", ask->factory, "factory mode: file mode and more overrides");
  command.add_flag("--yes", ask->yes, "answer OK to every question (Cancel without it)");
  command.add_option("--new-sn", ask->newSerialNumber, "give the instrument a new serial number (factory mode)")
      ->type_name("SN");
  command.add_flag("--dont-erase-data", ask->dontEraseData, "keep the stored data (factory mode)");
  // File and factory commands without their mode are usage errors.
  command.callback([ask] {
    const std::string error = UpdateUsageError(*ask);
    if (!error.empty()) throw CLI::ValidationError(error);
  });
  return [ask](CliContext& context) { return RunConsoleUpdate(context, *ask); };
}
