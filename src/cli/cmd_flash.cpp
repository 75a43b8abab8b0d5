// orvabsl-cli flash --port P [--firmware FILE] [--type CODE] [--retries N]:
// the raw loader sequence for engineers. Connects to the loader, erases the
// information and main flash, uploads the image and the vectors and closes,
// with the memory map of the instrument type named by --type, or else by the
// image (the build's own type, or the code a file's name starts with). A file
// whose type cannot be told is refused, and so is an image that the map
// cannot take, before anything is sent. Ctrl-C stops the connect at its next
// step and the flash operations at their next progress report (result -40);
// the loader is left running for another attempt. A second Ctrl-C ends the
// program.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "cli_commands.h"
#include "cli_loader_host.h"
#include "console.h"
#include "firmware_file_name.h"
#include "instrument_types.h"
#include "loader_sequence.h"
#include "terminal_progress.h"

namespace {

constexpr uint32_t kDefaultRetries = 3;

struct FlashOptions {
  std::string port;
  std::string firmware;
  std::string typeCode;
  uint32_t retries = kDefaultRetries;
};

int RunFlash(CliContext& context, const FlashOptions& options) {
  OrvaBSLHost host(&context.log(), EmbeddedFirmwareImage(), context.clock());
  int status = kCliExitOk;
  if (PrepareLoaderHost(context, host, options.firmware, &status) < 0) return status;
  if (ApplyBootWord(context, host, &status) < 0) return status;

  const int type = options.typeCode.empty() ? host.instrumentType() : InstrumentTypeForCode(options.typeCode);
  if (type == kTypeUnknown) {
    return context.Fail(kBSLBadFile, "cannot tell the instrument type of " + options.firmware +
                                         " from its name; name it with --type CODE");
  }
  const InstrumentTypeInfo& map = InstrumentTypeRow(type);
  const FlashLayout layout = FlashLayoutOf(map);
  uint32_t badSection = 0;
  if (host.BSLCheckImage(layout.fiveDigits, &badSection) < 0) {
    char address[16];
    std::snprintf(address, sizeof address, "%05X", badSection);
    return context.Fail(kBSLBadFile, std::string("the image cannot be written to a ") + map.code + ": its section @" +
                                         address + " lies in the reserved area or needs five-digit addresses");
  }

  TerminalProgress bar(context.err(), !context.json() && context.errIsTerminal());
  // Ctrl-C asks the running operation to stop instead of ending the program
  // with the port and the loader in an unknown state; a second one, for a
  // run that does not stop soon enough, ends the program.
  ConsoleInterrupts interrupt(true);
  host.SetLoaderProgress([&bar](uint32_t total, uint32_t done, int32_t, char kind) {
    bar.Show(total, done, kind);
    return ConsoleInterrupts::Count() == 0;
  });
  host.SetConnectStop([] { return ConsoleInterrupts::Count() != 0; });

  const uint32_t start = host.DSMilliseconds();
  nlohmann::json steps = nlohmann::json::object();
  int32_t result = host.BSLConnect(options.port, static_cast<int32_t>(map.loaderBaudRate), true, options.retries);
  steps["connect"] = result;
  const char* failedStep = result < 0 ? "connect" : nullptr;
  for (const LoaderStep step : kLoaderSequence) {
    if (failedStep) break;
    const int32_t rc = RunLoaderStep(host, step, layout);
    bar.End();
    steps[LoaderStepName(step)] = rc;
    if (rc < 0) {
      result = rc;
      failedStep = LoaderStepName(step);
    }
  }
  steps["close"] = host.BSLClose();
  const double seconds = (host.DSMilliseconds() - start) / 1000.0;
  if (!failedStep) result = kBSLOk;

  nlohmann::json report{{"loader_version", host.loaderVersion()}, {"steps", steps}, {"seconds", seconds}};
  std::ostringstream text;
  if (failedStep) {
    text << "orvabsl-cli: flash failed at " << failedStep << ": " << LoaderResultText(result) << " (error " << result
         << ")\n"
         << PortAccessNote(host.openFailure(), options.port);
  } else {
    text << "Flashed " << host.description() << " through OrvaBSL version " << host.loaderVersion() << " in "
         << static_cast<int>(seconds) << " seconds\n";
  }
  return context.Finish(result, report, text.str());
}

}  // namespace

CliRun SetupFlashCommand(CLI::App& command) {
  auto options = std::make_shared<FlashOptions>();
  command.add_option("--port", options->port, "the serial port (as `ports` lists it)")->required()->type_name("P");
  command.add_option("--firmware", options->firmware, "flash this TI-Text file instead of the built-in image")
      ->type_name("FILE");
  command
      .add_option("--type", options->typeCode, "the instrument type code whose memory map to use (HR, TL30, HG9, ...)")
      ->type_name("CODE")
      ->check(CLI::Validator(
          [](const std::string& code) {
            return InstrumentTypeForCode(code) == kTypeUnknown ? "no instrument type has the code " + code
                                                               : std::string();
          },
          "CODE", "instrument type code"));
  command.add_option("--retries", options->retries, "attempts per loader command")
      ->type_name("N")
      ->check(CLI::Range(1u, 100u))
      ->capture_default_str();
  return [options](CliContext& context) { return RunFlash(context, *options); };
}
