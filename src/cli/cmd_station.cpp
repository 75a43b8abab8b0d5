// orvabsl-cli station [--firmware FILE] [--rep | --factory] [--yes] [--record FILE]
// A station for a box of instruments: it watches the port list, updates each
// instrument as its port appears (several at once), prints a line per
// finished instrument, and runs until Ctrl-C. Ports listed when it starts
// are left alone; a port is updated again only after it was unplugged.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "cli_commands.h"
#include "parallel_update.h"
#include "port_source.h"
#include "run_summary.h"
#include "station.h"

namespace {

// How often the port list is read for new ports.
constexpr std::chrono::milliseconds kListEvery{250};

// What the station keeps of one update while it runs: its line on the
// board and, once it ended, its end.
struct StationRun {
  size_t line = 0;
  ConsoleRunEnd end;
};

// The line of a finished instrument: its port, what it is and how it ended.
std::string finishedLine(const ConsoleRunEnd& end) {
  const std::vector<std::string> row = SummaryRow(end);
  // Port, instrument, old, new, result, seconds, message.
  std::string line = row[0] + ": " + row[1] + ": " + row[4];
  if (end.result > 0) {
    line += " " + row[2] + " -> " + row[3] + " in " + row[5] + " s";
  } else if (!row[6].empty()) {
    line += ": " + row[6];
  }
  // The record's own failure, which leaves the run's result as it was.
  if (end.report.contains("recordError")) line += " (" + end.report["recordError"].get<std::string>() + ")";
  return line;
}

int RunStation(CliContext& context, const UpdateAsk& ask) {
  const bool terminal = context.errIsTerminal();
  RunBoard board(context.err(), terminal);
  SharedCloseGuard guard([&board](const std::string& title, const std::string& text) { board.Say(title, text); });
  ConsoleInterrupts interrupts;

  // One run per port at a time: a port's entry is written before its thread
  // starts and read once the station took its end.
  std::map<std::string, StationRun> runs;
  SystemPortSource ports(context.portOptions());
  Station station(ports, [&](const std::string& port) -> std::function<void()> {
    StationRun& run = runs[port];
    run.line = board.Add(port);
    return [&context, &ask, &board, &guard, &run, port] {
      run.end = UpdateOnePortOf(context, ask, port, port, board, run.line, guard);
    };
  });
  board.Say("orvabsl-cli", "waiting for instruments to be plugged in; Ctrl-C ends the station.");

  // What the end needs of each run that ended: with --json its report,
  // otherwise its summary line only, so that a shift's runs cost a line each.
  std::vector<ConsoleRunEnd> ends;
  std::vector<SummaryLine> lines;
  int pressesSeen = 0;
  for (;;) {
    for (const std::string& port : station.TakeEnded()) {
      const auto run = runs.find(port);
      board.Retire(run->second.line, finishedLine(run->second.end));
      if (context.json()) {
        ends.push_back(std::move(run->second.end));
      } else {
        lines.push_back(SummaryLineOf(run->second.end));
      }
      runs.erase(run);
    }
    // While updates run, their observers take Ctrl-C (the close guard); a
    // press none of them took ends an idle station.
    bool stop = false;
    while (pressesSeen < ConsoleInterrupts::Count()) {
      const int press = pressesSeen + 1;
      if (!guard.Decided(press)) {
        if (station.runsUnderWay() > 0) break;
        stop = true;
      }
      pressesSeen = press;
    }
    if (guard.stopping()) station.Stop();
    if (stop || (station.stopping() && station.runsUnderWay() == 0)) break;
    station.StartAppeared();
    std::this_thread::sleep_for(kListEvery);
  }
  board.Close();
  return context.json() ? FinishRuns(context, ends) : FinishSummary(context, lines);
}

}  // namespace

CliRun SetupStationCommand(CLI::App& command) {
  auto ask = std::make_shared<UpdateAsk>();
  command.add_option("--firmware", ask->firmware, "load this TI-Text file instead of the built-in image")
      ->type_name("FILE");
  command.add_flag("--rep", ask->rep, "file mode: firmware files, overridable checks");
  command.add_flag("--factory", ask->factory, "factory mode: file mode and more overrides");
  command.add_flag("--yes", ask->yes, "answer OK to every question (Cancel without it)");
  AddRecordOption(command, *ask);
  command.callback([ask] {
    const std::string error = UpdateUsageError(*ask);
    if (!error.empty()) throw CLI::ValidationError(error);
  });
  return [ask](CliContext& context) {
    if (const std::optional<int> refused = RefusedRecordFile(context, *ask)) return *refused;
    return RunStation(context, *ask);
  };
}
