// orvabsl-cli update (--port P ... | --all-ports) [--firmware FILE] [--rep]
//                    [--factory] [--yes] [--new-sn SN] [--dont-erase-data]
//                    [--record FILE] [--restore-from FILE]
// The whole update of an instrument, as Start runs it in the window; with
// several ports (or --all-ports) one update per port at once.
#include <algorithm>
#include <memory>

#include "cli_commands.h"
#include "parallel_update.h"
#include "update_console.h"

CliRun SetupUpdateCommand(CLI::App& command) {
  auto ask = std::make_shared<UpdateAsk>();
  // Each --port takes one value, so words after it aren't swallowed as more ports, and TakeAll
  // keeps the values of repeated options instead of refusing them.
  auto* port = command.add_option("--port", ask->ports, "the serial port (as `ports` lists it); repeat it to update "
                                                        "several instruments at once")
                   ->type_name("P")
                   ->expected(1)
                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  auto* all = command.add_flag("--all-ports", ask->allPorts,
                               "update every listed port that is not busy and answers as an instrument, at once");
  // Giving both is refused by the parser; giving neither is caught in the callback below.
  port->excludes(all);
  command.add_option("--firmware", ask->firmware, "load this TI-Text file instead of the built-in image")
      ->type_name("FILE");
  command.add_flag("--rep", ask->rep, "file mode: firmware files, overridable checks");
  command.add_flag("--factory", ask->factory, "factory mode: file mode and more overrides");
  command.add_flag("--yes", ask->yes, "answer OK to every question (Cancel without it)");
  command.add_option("--new-sn", ask->newSerialNumber, "give the instrument a new serial number (factory mode)")
      ->type_name("SN");
  command.add_flag("--dont-erase-data", ask->dontEraseData, "keep the stored data (factory mode)");
  command.add_option("--restore-from", ask->restoreFrom,
                     "complete the update with this settings backup instead of reading the instrument's settings "
                     "(one --port; the file's kind of instrument is checked before anything is erased)")
      ->type_name("FILE");
  AddRecordOption(command, *ask);
  // File and factory commands without their mode are usage errors.
  command.callback([ask] {
    if (ask->ports.empty() && !ask->allPorts) throw CLI::ValidationError("--port or --all-ports is required");
    // A copy is sorted so that the ports keep the order in which they were given. Sorting brings
    // equal names together for adjacent_find: ttyS0, ttyS1, ttyS0 becomes ttyS0, ttyS0, ttyS1 and
    // is refused.
    std::vector<std::string> sorted = ask->ports;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      throw CLI::ValidationError("each --port may be given once");
    }
    // Port is set only for a single --port and stays empty for several or for --all-ports. The two
    // checks below and the choice of the update function rely on this, so it must come before
    // them.
    if (ask->ports.size() == 1) ask->port = ask->ports.front();
    if (ask->port.empty() && !ask->newSerialNumber.empty()) {
      throw CLI::ValidationError("--new-sn names one instrument: give one --port");
    }
    if (ask->port.empty() && !ask->restoreFrom.empty()) {
      throw CLI::ValidationError("--restore-from names one instrument's backup: give one --port");
    }
    // Comes last because it is given the whole request, with port already filled in. A text that
    // isn't empty is the error to show.
    const std::string error = UpdateUsageError(*ask);
    if (!error.empty()) throw CLI::ValidationError(error);
  });
  return [ask](CliContext& context) {
    // The record file is checked before any update starts; a value here is the exit code and no
    // instrument is touched.
    if (const std::optional<int> refused = RefusedRecordFile(context, *ask)) return *refused;
    // An empty port means several ports or --all-ports, which take the parallel way even if only
    // one instrument turns up.
    return ask->port.empty() ? RunParallelUpdate(context, *ask) : RunConsoleUpdate(context, *ask);
  };
}
