// orvabsl-cli station [--firmware FILE] [--rep | --factory] [--yes] [--record FILE]
// A station for a box of instruments: it watches the port list, updates each
// instrument as its port appears (several at once), prints a line per
// finished instrument, and runs until Ctrl-C. Ports listed when it starts
// are left alone; a port is updated again only after it was unplugged.

#include <atomic>
#include <chrono>
#include <iostream>
#include <list>
#include <memory>
#include <set>
#include <thread>

#include "cli_commands.h"
#include "parallel_update.h"
#include "port_watch.h"
#include "run_summary.h"

namespace {

// How often the port list is read for new ports.
constexpr std::chrono::milliseconds kListEvery{250};

// One update the station runs on a thread of its own.
struct StationRun {
  std::string port;
  size_t line = 0;
  std::thread thread;
  std::atomic<bool> done{false};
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
  std::vector<std::string> listed;
  ListPortNames(context.portOptions(), &listed);
  PortWatch watch(listed);

  const bool terminal = context.errIsTerminal();
  RunBoard board(context.err(), terminal);
  SharedCloseGuard guard([&board](const std::string& title, const std::string& text) { board.Say(title, text); });
  ConsoleInterrupts interrupts;
  board.Say("orvabsl-cli", "waiting for instruments to be plugged in; Ctrl-C ends the station.");

  std::list<StationRun> runs;
  // What the end needs of each run that ended: with --json its report,
  // otherwise its summary line only, so that a shift's runs cost a line each.
  std::vector<ConsoleRunEnd> ends;
  std::vector<SummaryLine> lines;
  int pressesSeen = 0;
  for (;;) {
    for (auto run = runs.begin(); run != runs.end();) {
      if (!run->done) {
        ++run;
        continue;
      }
      run->thread.join();
      board.Retire(run->line, finishedLine(run->end));
      if (context.json()) {
        ends.push_back(std::move(run->end));
      } else {
        lines.push_back(SummaryLineOf(run->end));
      }
      run = runs.erase(run);
    }
    // While updates run, their observers take Ctrl-C (the close guard); a
    // press none of them took ends an idle station.
    bool stop = false;
    while (pressesSeen < ConsoleInterrupts::Count()) {
      const int press = pressesSeen + 1;
      if (!guard.Decided(press)) {
        if (!runs.empty()) break;
        stop = true;
      }
      pressesSeen = press;
    }
    if (stop || (guard.stopping() && runs.empty())) break;

    if (!guard.stopping()) {
      std::set<std::string> inUse;
      for (const StationRun& run : runs) inUse.insert(run.port);
      ListPortNames(context.portOptions(), &listed);
      for (const std::string& port : watch.Appeared(listed, inUse)) {
        StationRun& run = runs.emplace_back();
        run.port = port;
        run.line = board.Add(port);
        run.thread = std::thread([&context, &ask, &board, &guard, &run] {
          run.end = UpdateOnePortOf(context, ask, run.port, run.port, board, run.line, guard);
          run.done = true;
        });
      }
    }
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
