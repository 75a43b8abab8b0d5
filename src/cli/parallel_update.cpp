#include "parallel_update.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <thread>

#include "channel_options.h"
#include "console_observer.h"
#include "firmware_file_name.h"
#include "orva_bsl_host.h"
#include "orva_protocol.h"
#include "run_board.h"
#include "run_summary.h"
#include "running_loader.h"
#include "update_run.h"

namespace {

// Whether an instrument answers on `port`: its firmware, or a loader that
// an interrupted update left running.
bool answersAsInstrument(OrvaLog& log, const std::string& port, uint8_t imageType) {
  Orva_protocol session(&log);
  InstrumentIdentity identity{};
  int32_t r = session.DPConnect(port.c_str(), kBaudCode9600, 1, &identity);
  session.DPDisconnect(false);
  if (r == kUpdateNoConnection) {
    OrvaBSLHost loader(&log);
    r = CheckForRunningLoader(loader, port, imageType);
  }
  return r > 0 || r == kBSLLoaderActive || r == kBSLLoaderWaiting;
}

// The listed ports that are not busy and answer as an instrument (its
// firmware, or its loader left running by an interrupted update of this
// build's type or of the firmware file's); all are asked at once.
std::vector<std::string> instrumentPorts(CliContext& context, const UpdateAsk& ask,
                                         const std::vector<PortEntry>& listed) {
  const uint8_t imageType = ask.firmware.empty() ? 0 : ParseFirmwareFileName(ask.firmware).instrumentType;
  std::vector<char> answers(listed.size(), 0);
  std::vector<std::thread> probes;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (!listed[i].access) continue;
    probes.emplace_back([&, i] { answers[i] = answersAsInstrument(context.log(), listed[i].portName, imageType); });
  }
  for (std::thread& probe : probes) probe.join();
  std::vector<std::string> ports;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (answers[i]) ports.push_back(listed[i].portName);
  }
  return ports;
}

// What the port list shows for `port`; empty when it is not listed.
std::string shownAs(const std::vector<PortEntry>& listed, const std::string& port) {
  for (const PortEntry& entry : listed) {
    if (entry.portName == port) return entry.displayName;
  }
  return std::string();
}

}  // namespace

int RunParallelUpdate(CliContext& context, const UpdateAsk& ask) {
  // Only --all-ports lists the ports (which opens each); named ports are
  // each looked at alone by their own run.
  const std::vector<PortEntry> listed = ask.allPorts ? ListPorts(context) : std::vector<PortEntry>();
  const std::vector<std::string> ports = ask.allPorts ? instrumentPorts(context, ask, listed) : ask.ports;
  if (ports.empty()) return context.Fail(kUpdateNoConnection, "no instrument answers on any port");

  const bool terminal = context.errIsTerminal();
  RunBoard board(context.err(), terminal);
  SharedCloseGuard guard([&board](const std::string& title, const std::string& text) { board.Say(title, text); });
  ConsoleInterrupts interrupts;

  std::vector<size_t> lines;
  for (const std::string& port : ports) lines.push_back(board.Add(port));
  std::vector<ConsoleRunEnd> ends(ports.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < ports.size(); ++i) {
    runs.emplace_back([&, i] { ends[i] = UpdateOnePortOf(context, ask, ports[i], shownAs(listed, ports[i]), board, lines[i], guard); });
  }
  for (std::thread& run : runs) run.join();
  board.Close();
  return FinishRuns(context, ends);
}

ConsoleRunEnd UpdateOnePortOf(CliContext& context, const UpdateAsk& ask, const std::string& port,
                              const std::string& portDisplay, RunBoard& board, size_t line, SharedCloseGuard& guard) {
  // The run's boxes and status lines stay with the run: its report holds
  // them; the board shows its progress.
  std::ostringstream messages;
  ConsoleObserver observer(messages, false, ask.yes);
  observer.ShareConsole([&board, line](const ConsoleObserver& o) { board.Update(line, o); }, &guard);
  UpdateAsk one = ask;
  one.port = port;
  one.portDisplay = portDisplay;
  ConsoleRunEnd end = UpdateOnConsole(context, one, observer, true);
  end.report["port"] = port;
  return end;
}

namespace {

// 1 when every run succeeded, else the first failure's result.
template <typename Run>
int32_t firstFailure(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.result <= 0) return run.result;
  }
  return kUpdateOk;
}

// Whether a run updated its instrument without all of its settings.
bool anySettingsShort(const std::vector<ConsoleRunEnd>& ends) {
  return std::any_of(ends.begin(), ends.end(), [](const ConsoleRunEnd& end) { return SettingsShort(end); });
}
bool anySettingsShort(const std::vector<SummaryLine>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const SummaryLine& line) { return line.settingsShort; });
}

}  // namespace

int FinishRuns(CliContext& context, std::vector<ConsoleRunEnd>& ends) {
  if (!context.json()) {
    std::vector<SummaryLine> lines;
    for (const ConsoleRunEnd& end : ends) lines.push_back(SummaryLineOf(end));
    return FinishSummary(context, lines);
  }
  nlohmann::json reports = nlohmann::json::array();
  for (ConsoleRunEnd& end : ends) {
    end.report["result"] = end.result;
    reports.push_back(end.report);
  }
  return context.Finish(firstFailure(ends), nlohmann::json{{"runs", reports}}, "", anySettingsShort(ends));
}

int FinishSummary(CliContext& context, const std::vector<SummaryLine>& lines) {
  return context.Finish(firstFailure(lines), nlohmann::json(), SummaryText(lines), anySettingsShort(lines));
}
