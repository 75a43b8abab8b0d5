#include "parallel_update.h"

#include <iostream>
#include <sstream>
#include <thread>

#include "channel_options.h"
#include "console_window.h"
#include "firmware_file_name.h"
#include "orva_bsl_host.h"
#include "orva_protocol.h"
#include "run_board.h"
#include "run_summary.h"
#include "running_loader.h"
#include "updater_app.h"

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

// The port list, read once per command: listing opens every port for a
// moment.
std::vector<PortEntry> listPorts(CliContext& context) {
  PortEntry table[kPortTableSize];
  int32_t count = kPortTableSize;
  if (CommPortEnum(nullptr, table, &count, false, context.portOptions()) <= 0) count = 0;
  return std::vector<PortEntry>(table, table + count);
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

// What the port list shows for each port; the port itself when unlisted.
std::vector<std::string> displayNames(const std::vector<PortEntry>& listed, const std::vector<std::string>& ports) {
  std::vector<std::string> names;
  for (const std::string& port : ports) {
    std::string name = port;
    for (const PortEntry& entry : listed) {
      if (entry.portName == port) name = entry.displayName;
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace

int RunParallelUpdate(CliContext& context, const UpdateAsk& ask) {
  const std::vector<PortEntry> listed = listPorts(context);
  const std::vector<std::string> ports = ask.allPorts ? instrumentPorts(context, ask, listed) : ask.ports;
  if (ports.empty()) return context.Fail(kUpdateNoConnection, "no instrument answers on any port");
  const std::vector<std::string> shown = displayNames(listed, ports);

  const bool terminal = context.errIsTerminal();
  RunBoard board(context.err(), terminal);
  SharedCloseGuard guard([&board](const std::string& title, const std::string& text) { board.Say(title, text); });
  ConsoleInterrupts interrupts;

  std::vector<size_t> lines;
  for (const std::string& port : ports) lines.push_back(board.Add(port));
  std::vector<ConsoleRunEnd> ends(ports.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < ports.size(); ++i) {
    runs.emplace_back([&, i] { ends[i] = UpdateOnePortOf(context, ask, ports[i], shown[i], board, lines[i], guard); });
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
  ConsoleWindow window(messages, false, ask.yes);
  window.ShareConsole([&board, line](const ConsoleWindow& w) { board.Update(line, w); }, &guard);
  UpdateAsk one = ask;
  one.port = port;
  one.portDisplay = portDisplay;
  ConsoleRunEnd end = UpdateOnConsole(context, one, window, true);
  end.report["port"] = port;
  return end;
}

int FinishRuns(CliContext& context, std::vector<ConsoleRunEnd>& ends) {
  int32_t result = kUpdateOk;
  nlohmann::json reports = nlohmann::json::array();
  std::string details;
  for (ConsoleRunEnd& end : ends) {
    if (end.result <= 0 && result > 0) result = end.result;
    end.report["result"] = end.result;
    reports.push_back(end.report);
    if (end.result <= 0) details += end.report["port"].get<std::string>() + ": " + end.text;
  }
  return context.Finish(result, nlohmann::json{{"runs", reports}}, details + SummaryTable(ends));
}
