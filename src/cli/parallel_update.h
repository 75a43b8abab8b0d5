// `update` on several ports at once: one run of the single update per port,
// each on a thread of its own with its own observer, serial link, protocol
// session, loader host, log prefix and backup file. One run's failure never
// stops or slows the others.
#pragma once

#include <string>
#include <vector>

#include "cli_context.h"
#include "console_observer.h"
#include "run_board.h"
#include "run_summary.h"
#include "update_console.h"

// Updates the ports of `ask` (its --port list, or the instrument ports with
// --all-ports) at once: the board while they run, then the summary table,
// or with --json {"result", "runs": [...]}, one update report per port.
// Returns the exit status: 0 only when every run succeeded.
int RunParallelUpdate(CliContext& context, const UpdateAsk& ask);

// One run of several, on the calling thread: `ask` on `port`, its progress on
// `line` of the board, Ctrl-C decided by the runs' shared `guard`; its
// messages stay in its report.
ConsoleRunEnd UpdateOnePortOf(CliContext& context, const UpdateAsk& ask, const std::string& port,
                              const std::string& portDisplay, RunBoard& board, size_t line, SharedCloseGuard& guard);

// Ends a command of several runs: with --json {"result", "runs": [...]},
// otherwise the failed runs' texts and the summary table. The result is 1
// when every run succeeded, else the first failure's; returns the exit status.
int FinishRuns(CliContext& context, std::vector<ConsoleRunEnd>& ends);

// The same without --json, from the summary lines of the runs.
int FinishSummary(CliContext& context, const std::vector<SummaryLine>& lines);
