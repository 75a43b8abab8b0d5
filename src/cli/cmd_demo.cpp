// orvabsl-cli demo [--pace] [--record FILE]
// A whole update without hardware: a virtual HandRead with firmware 1.37 on
// a pseudo-terminal (on a port in memory where the system has none),
// updated to the built-in image as `update` would. Its backup file goes to
// the "demo" folder inside the data folder; the virtual instrument ends with
// the command, also on Ctrl-C.
#include <memory>

#include "cli_commands.h"
#include "data_folder.h"
#include "demo_instrument.h"
#include "line_clock.h"
#include "update_console.h"

namespace {

struct DemoAsk {
  bool pace = false;
  UpdateAsk update;  // --record
};

int RunDemo(CliContext& context, DemoAsk& ask) {
  UpdateAsk& update = ask.update;
  if (const std::optional<int> refused = RefusedRecordFile(context, update)) return *refused;
  const std::unique_ptr<SimHost> sim = MakeDemoInstrument(ask.pace, context.clock() ? *context.clock() : SystemClock());
  const int32_t started = sim->Start();
  if (started < 0) return context.Fail(started, "cannot start the virtual instrument");

  update.port = sim->PortName();
  update.portDisplay = DemoPortDisplayName(*sim);
  update.dataFolder = FileInFolder(context.dataFolder(), "demo");
  context.err() << "A virtual HandRead " << kDemoFirmwareVersion << " is on " << update.port << ".\n" << std::flush;
  return RunConsoleUpdate(context, update);
}

}  // namespace

CliRun SetupDemoCommand(CLI::App& command) {
  auto ask = std::make_shared<DemoAsk>();
  command.add_flag("--pace", ask->pace, "the virtual line runs at its real speed (the upload takes minutes)");
  AddRecordOption(command, ask->update);
  return [ask](CliContext& context) { return RunDemo(context, *ask); };
}
