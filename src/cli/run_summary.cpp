/*
 * Turns the JSON reports of finished runs into a plain text table. SummaryLineOf reduces a run to
 * its row of cells and, if it failed, its full text, so the report needn't be kept. SummaryText
 * then puts the failure texts first and the table last.
 */
#include "run_summary.h"

#include <algorithm>
#include <cstdio>

namespace {

// SummaryRow returns its cells in this order, so a new column has to be added in both places.
const std::vector<std::string> kHeading = {"Port", "Instrument", "Old", "New", "Result", "Seconds", "Message"};

// The first line of a text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// What ended a run that failed: its own error, the last box that told or
// asked the user, or that it was stopped.
std::string failureMessage(const nlohmann::json& report) {
  // The run's own error wins over a stop, and a stop over the boxes.
  if (report.contains("error")) return report["error"].get<std::string>();
  if (report.value("stopped", false)) return "stopped at your request";
  if (report.contains("boxes")) {
    // Searched from the end, since the last box is nearest to the failure. After an error, a
    // question and an information box, the question is reported.
    for (auto box = report["boxes"].rbegin(); box != report["boxes"].rend(); ++box) {
      const std::string kind = (*box)["kind"];
      if (kind == "error" || kind == "ask") return (*box)["title"].get<std::string>() + ": " + firstLine((*box)["text"]);
    }
  }
  return "";
}

}  // namespace

// The number holds hundredths: 205 becomes "2.05", and without the zero padding it would read
// "2.5". The largest value, 42949672.95, takes 11 characters and fits the buffer.
std::string VersionNumberText(uint32_t version) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", version / 100, version % 100);
  return text;
}

std::vector<std::string> SummaryRow(const ConsoleRunEnd& end) {
  const nlohmann::json& report = end.report;
  std::string instrument = "-", oldVersion = "-", newVersion = "-";
  if (report.contains("identity")) {
    const nlohmann::json& identity = report["identity"];
    if (!identity.value("name", std::string()).empty()) instrument = identity["name"];
    const uint32_t version = identity.value("version", 0u);
    // A version or type of 0 leaves the dash in the old version's cell.
    if (version != 0 && identity.value("type", 0) != 0) oldVersion = VersionNumberText(version);
  }
  if (report.contains("serialNumber")) instrument += " " + report["serialNumber"].get<std::string>();
  if (report.contains("newVersion")) newVersion = VersionNumberText(report["newVersion"].get<uint32_t>());
  const bool ok = end.result > 0;
  const bool settingsShort = SettingsShort(end);
  std::string result = ok ? "updated" : "failed (" + std::to_string(end.result) + ")";
  // An updated run can still lack settings; it then keeps its "updated" result and also gets a
  // message below. SettingsShort must hold only if the report has this key, because reading a
  // const JSON object doesn't check for it.
  if (settingsShort) result += ", settings: " + report["settingsRestored"].get<std::string>();
  return {report.value("port", std::string("-")),
          instrument,
          oldVersion,
          newVersion,
          result,
          // A failed run's report holds no time of its own.
          ok && report.contains("seconds") ? std::to_string(report["seconds"].get<uint32_t>()) : "-",
          ok && !settingsShort ? std::string() : failureMessage(report)};
}

SummaryLine SummaryLineOf(const ConsoleRunEnd& end) {
  SummaryLine line{end.result, SummaryRow(end), std::string(), SettingsShort(end)};
  if (end.result <= 0) line.failedText = end.report.value("port", std::string("-")) + ": " + end.text;
  return line;
}

std::string SummaryText(const std::vector<SummaryLine>& lines) {
  std::string details;
  std::vector<std::vector<std::string>> rows{kHeading};
  for (const SummaryLine& line : lines) {
    // Joined without a separator, so each text has to bring its own line end.
    details += line.failedText;
    rows.push_back(line.row);
  }
  return details + PaddedTable(rows);
}

std::string PaddedTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the widths only ever grow, to the longest row.
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Two spaces part the columns: "Port" in a column whose widest cell is "COM12" gets 5 - 4 +
      // 2 = 3. The last cell isn't padded.
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n";
  }
  return table;
}
