// orvabsl-cli check-version [--service URL]: asks the version service whether
// firmware newer than the built-in image exists, as the Help menu's check
// does, and prints the box the window would show. Never opens a browser.
#include <memory>
#include <string>

#include "cli_commands.h"
#include "cli_web.h"
#include "data_folder.h"
#include "instrument_types.h"
#include "version_check.h"

namespace {

int RunCheckVersion(CliContext& context, const std::string& service) {
  CliWeb web(context, service);
  int status = kCliExitOk;
  if (!web.Prepare(&status)) return status;

  const VersionCheckInput input{kBuildImageVersion, InstrumentTypeRow(kBuildType).versionFinderPath, false,
                                UpdaterCaption()};
  VersionCheckReport report;
  // The question is answered No: the command only reports.
  CheckVersion(input, web.client(), [](const WebBox&) { return false; }, [](const std::string&) { return false; },
               &report);

  nlohmann::json json{{"current", input.current}, {"latest", report.latest}, {"url", report.url},
                      {"download", report.download}, {"box", nullptr}};
  std::string text;
  if (report.box) {
    json["box"] = BoxJson(*report.box);
    text = BoxText(*report.box);
  }
  if (!report.url.empty()) text += "URL: " + report.url + "\n";
  return context.Finish(report.status, json, text);
}

}  // namespace

CliRun SetupCheckVersionCommand(CLI::App& command) {
  auto service = std::make_shared<std::string>();
  AddServiceOption(command, service.get());
  return [service](CliContext& context) { return RunCheckVersion(context, *service); };
}
