// orvabsl-cli bsl-check --port P [--baud N]: probes whether the instrument's
// loader is running (-80 active, -81 waiting for a connection, -21 silent,
// or the link's error) and releases the port.
#include <memory>
#include <string>

#include "cli_commands.h"
#include "cli_loader_host.h"
#include "instrument_types.h"

namespace {

struct CheckOptions {
  std::string port;
  int32_t baud = static_cast<int32_t>(InstrumentTypeRow(kBuildType).loaderBaudRate);
};

int RunBslCheck(CliContext& context, const CheckOptions& options) {
  OrvaBSLHost host(&context.log(), EmbeddedFirmwareImage(), context.clock());
  int32_t rc = host.BSLCheck(options.port, options.baud);
  host.BSLClose();
  nlohmann::json report{{"port", options.port}, {"baud", options.baud}};
  return context.Finish(rc, report, options.port + ": " + LoaderResultText(rc) + " (" + std::to_string(rc) + ")\n" +
                                          PortAccessNote(host.openFailure(), options.port));
}

}  // namespace

CliRun SetupBslCheckCommand(CLI::App& command) {
  auto options = std::make_shared<CheckOptions>();
  command.add_option("--port", options->port, "the serial port (as `ports` lists it)")->required()->type_name("P");
  command.add_option("--baud", options->baud, "the loader's speed")->type_name("N")->capture_default_str();
  return [options](CliContext& context) { return RunBslCheck(context, *options); };
}
