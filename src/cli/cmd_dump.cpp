// orvabsl-cli dump --out FILE [--firmware FILE]: writes the image the
// loader would send (the built-in one, or a TI-Text file's) as a readable dump.
#include <memory>
#include <string>

#include "cli_commands.h"
#include "cli_loader_host.h"

namespace {

struct DumpOptions {
  std::string out;
  std::string firmware;
};

int RunDump(CliContext& context, const DumpOptions& options) {
  OrvaBSLHost host(&context.log());
  int status = kCliExitOk;
  if (PrepareLoaderHost(context, host, options.firmware, &status) < 0) return status;
  int32_t rc = host.BSLWriteTIFile(options.out);
  if (rc < 0) return context.Fail(rc, "cannot write " + options.out + ": " + LoaderResultText(rc));
  nlohmann::json report{{"file", options.out}, {"description", host.description()}};
  return context.Finish(rc, report, "Wrote " + host.description() + " to " + options.out + "\n");
}

}  // namespace

CliRun SetupDumpCommand(CLI::App& command) {
  auto options = std::make_shared<DumpOptions>();
  command.add_option("--out", options->out, "the dump file to write")->required()->type_name("FILE");
  command.add_option("--firmware", options->firmware, "dump this TI-Text file instead of the built-in image")
      ->type_name("FILE");
  return [options](CliContext& context) { return RunDump(context, *options); };
}
