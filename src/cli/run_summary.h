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

// The table: a heading and one row per run, columns padded to their widest.
std::string SummaryTable(const std::vector<ConsoleRunEnd>& ends);

// Rows of cells as lines, each column padded to its widest cell plus two
// blanks, trailing blanks cut.
std::string PaddedTable(const std::vector<std::vector<std::string>>& rows);
