// The table that ends a run of several updates: one row per port with the
// instrument, its old and new firmware version, the result, the seconds
// and the message that ended the run.
#pragma once

#include <string>
#include <vector>

#include "update_console.h"

// A firmware version number as the instruments show it: 138 is "1.38".
std::string VersionNumberText(uint32_t version);

// The table's row of one run's end, from its report.
std::vector<std::string> SummaryRow(const ConsoleRunEnd& end);

// What the closing summary without --json needs of a run's end: its result,
// its row and, when it failed, its own text. A station keeps only this of
// each run it ended.
struct SummaryLine {
  int32_t result = 0;
  std::vector<std::string> row;
  std::string failedText;
  bool settingsShort = false;
};
SummaryLine SummaryLineOf(const ConsoleRunEnd& end);

// The failed runs' texts, then the table: a heading and one row per run,
// columns padded to their widest.
std::string SummaryText(const std::vector<SummaryLine>& lines);

// Rows of cells as lines, each column padded to its widest cell plus two
// blanks, trailing blanks cut.
std::string PaddedTable(const std::vector<std::vector<std::string>>& rows);
