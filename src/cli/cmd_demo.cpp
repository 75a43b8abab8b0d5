// orvabsl-cli demo [--pace]
// A whole update without hardware: a virtual HandRead with firmware 1.37 on
// a pseudo-terminal, updated to the built-in image as `update` would. Its
// backup file goes to the "demo" folder inside the data folder; the virtual
// instrument ends with the command, also on Ctrl-C.
#include <memory>

#include "cli_commands.h"
#include "data_folder.h"
#include "orva_sim.h"
#include "update_console.h"

namespace {

constexpr const char* kDemoVersion = "1.37";

struct DemoAsk {
  bool pace = false;
};

int RunDemo(CliContext& context, const DemoAsk& ask) {
  SimOptions options;
  options.type = kTypeHR;
  options.version = kDemoVersion;
  options.pace = ask.pace;
  OrvaSim sim(options);
  const int32_t started = sim.Start();
  if (started < 0) return context.Fail(started, "cannot start the virtual instrument");

  UpdateAsk update;
  update.port = sim.SlavePath();
  update.portDisplay = sim.SlaveName() + " Virtual HandRead (demo)";
  update.dataFolder = FileInFolder(context.dataFolder(), "demo");
  context.err() << "A virtual HandRead " << kDemoVersion << " is on " << sim.SlavePath() << ".\n" << std::flush;
  const int status = RunConsoleUpdate(context, update);
  sim.Stop();
  return status;
}

}  // namespace

CliRun SetupDemoCommand(CLI::App& command) {
  auto ask = std::make_shared<DemoAsk>();
  command.add_flag("--pace", ask->pace, "the virtual line runs at its real speed (the upload takes minutes)");
  return [ask](CliContext& context) { return RunDemo(context, *ask); };
}
