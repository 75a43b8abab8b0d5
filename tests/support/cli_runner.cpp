/*
 * Both helpers end in one RunCli call on the caller's thread, with string streams collecting the
 * output and error text that come back beside the status.
 */
#include "cli_runner.h"

#include <sstream>

#include "cli_app.h"

CliOutcome RunCliInProcess(const std::vector<std::string>& args, const PortEnumOptions& ports,
                           LineClock* clock) {
  std::vector<const char*> argv{"orvabsl-cli"};
  // These pointers borrow from `args`, which must stay unchanged until RunCli returns.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out, err;
  CliEnvironment environment{&out, &err, ports, clock};
  const int status = RunCli(static_cast<int>(argv.size()), argv.data(), environment);
  return {status, out.str(), err.str()};
}

CliOutcome RunCliOnEmptyMachine(const TempDir& dir, const std::string& dataFolder, std::vector<std::string> args,
                                LineClock* clock) {
  args.insert(args.begin(), {"--data-dir", dataFolder});
  return RunCliInProcess(args, {dir.file("no-sysfs"), dir.file("dev")}, clock);
}
