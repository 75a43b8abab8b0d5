/*
 * Turns run records into CSV or JSON lines and back. One table, kFields, drives the CSV header,
 * both writers and both readers, so a row added there reaches all of them. ParseRecords cuts the
 * content into lines and gives each to the reader of the format, which refuses the whole line if
 * one field fails. Reading a CSV text undoes the writing in reverse: splitCsvLine removes the
 * quoting, then csvText the apostrophe and the backslash escapes.
 */
#include "run_record.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

// One field of the record: its name in the header and the JSON object, and
// the member that holds it (a text, or a number read and set through the
// two functions). The writer and the reader of both formats walk this table.
struct Field {
  const char* name;
  // Null for a number. The code that walks the table branches on this, and calls `get` and `set`
  // only when it is null.
  std::string RunRecord::*text;
  int64_t (*get)(const RunRecord&);
  void (*set)(RunRecord&, int64_t);
  // Inclusive bounds, checked by both readers before `set` narrows the value to 32 bits.
  int64_t low, high;
};

constexpr int64_t kInt32Low = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32High = std::numeric_limits<int32_t>::max();
constexpr int64_t kUint32High = std::numeric_limits<uint32_t>::max();

Field textField(const char* name, std::string RunRecord::*text) { return {name, text, nullptr, nullptr, 0, 0}; }

// The order is the CSV column order, and cells are matched by position alone. Adding or removing a
// row makes parseCsvLine refuse the lines already written; swapping two text rows makes it put
// their values in the wrong members.
const Field kFields[] = {
    textField("time", &RunRecord::time),
    textField("computer", &RunRecord::computer),
    textField("port", &RunRecord::port),
    {"instrumentType", nullptr, [](const RunRecord& r) -> int64_t { return r.instrumentType; },
     [](RunRecord& r, int64_t v) { r.instrumentType = static_cast<int32_t>(v); }, kInt32Low, kInt32High},
    textField("instrument", &RunRecord::instrument),
    textField("serialNumber", &RunRecord::serialNumber),
    textField("newSerialNumber", &RunRecord::newSerialNumber),
    textField("versionBefore", &RunRecord::versionBefore),
    textField("versionAfter", &RunRecord::versionAfter),
    textField("firmwareFile", &RunRecord::firmwareFile),
    textField("firmwareSha256", &RunRecord::firmwareSha256),
    {"result", nullptr, [](const RunRecord& r) -> int64_t { return r.result; },
     [](RunRecord& r, int64_t v) { r.result = static_cast<int32_t>(v); }, kInt32Low, kInt32High},
    textField("message", &RunRecord::message),
    {"seconds", nullptr, [](const RunRecord& r) -> int64_t { return r.seconds; },
     [](RunRecord& r, int64_t v) { r.seconds = static_cast<uint32_t>(v); }, 0, kUint32High},
    textField("backupFile", &RunRecord::backupFile),
    textField("programVersion", &RunRecord::programVersion),
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr auto kReplaceInvalid = nlohmann::json::error_handler_t::replace;

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string& text) {
  // Dumping replaces the bad bytes, and parsing the dump takes the JSON quoting off again.
  return nlohmann::json::parse(nlohmann::json(text).dump(-1, ' ', false, kReplaceInvalid)).get<std::string>();
}

// The first characters a spreadsheet takes as the start of a formula, and
// the apostrophe that marks a cell guarded against them.
bool startsLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@'").find(text.front()) != std::string_view::npos;
}

// Works in a fixed order: repair the UTF-8, escape, guard against formulas, quote. The text -a"b
// becomes "'-a""b".
std::string csvCell(const std::string& text) {
  std::string escaped;
  for (const char c : validUtf8(text)) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '\n') escaped += "\\n";
    else if (c == '\r') escaped += "\\r";
    else escaped += c;
  }
  // A text that already starts with an apostrophe gets a second one, so csvText can drop exactly
  // one and return the original.
  if (startsLikeFormula(escaped)) escaped.insert(0, 1, '\'');
  std::string cell = "\"";
  for (const char c : escaped) cell += c == '"' ? std::string("\"\"") : std::string(1, c);
  return cell + "\"";
}

// The text a CSV cell holds, as it was before csvCell.
std::string csvText(std::string_view cell) {
  if (!cell.empty() && cell.front() == '\'') cell.remove_prefix(1);
  std::string text;
  for (size_t i = 0; i < cell.size(); ++i) {
    // Escapes are taken in pairs from the left, so a backslash and an n in the original, written
    // as \\n, come back as those two characters and not as a line break. A backslash before
    // another character, or at the end, is kept.
    if (cell[i] == '\\' && i + 1 < cell.size()) {
      const char next = cell[i + 1];
      if (next == '\\' || next == 'n' || next == 'r') {
        text += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
        ++i;
        continue;
      }
    }
    text += cell[i];
  }
  return text;
}

// The cells of one CSV line (RFC 4180; the line holds no line break);
// false when a quoted cell is not closed or text follows its closing quote.
bool splitCsvLine(std::string_view line, std::vector<std::string>* cells) {
  cells->clear();
  size_t i = 0;
  // Each pass reads one cell, then ends or steps over a comma. A comma at the end therefore gives
  // a last empty cell: a, yields "a" and "".
  for (;;) {
    std::string cell;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          // A doubled quote stands for one quote inside the cell; a single one closes it.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += line[i++];
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      // The min turns "no comma found" into the end of the line.
      const size_t end = std::min(line.find(',', i), line.size());
      cell.assign(line.substr(i, end - i));
      if (cell.find('"') != std::string::npos) return false;
      i = end;
    }
    cells->push_back(std::move(cell));
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

bool parseNumber(std::string_view text, const Field& field, int64_t* value) {
  // The length limit keeps the sum below from overflowing int64_t; the longest value in range,
  // -2147483648, has 11 characters.
  if (text.empty() || text.size() > 12) return false;
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  *value = negative ? -number : number;
  return *value >= field.low && *value <= field.high;
}

std::string csvHeader() {
  std::string header;
  for (const Field& field : kFields) header += std::string(header.empty() ? "" : ",") + field.name;
  return header;
}

std::string csvLine(const RunRecord& record) {
  std::string line;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const Field& field = kFields[i];
    if (i > 0) line += ',';
    // Numbers get neither quotes nor the apostrophe, so a negative one stays readable for
    // parseNumber.
    line += field.text ? csvCell(record.*field.text) : std::to_string(field.get(record));
  }
  return line + "\r\n";
}

bool parseCsvLine(std::string_view line, RunRecord* record) {
  std::vector<std::string> cells;
  if (!splitCsvLine(line, &cells) || cells.size() != kFieldCount) return false;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const Field& field = kFields[i];
    if (field.text) {
      record->*field.text = csvText(cells[i]);
      continue;
    }
    int64_t value = 0;
    if (!parseNumber(cells[i], field, &value)) return false;
    field.set(*record, value);
  }
  return true;
}

std::string jsonLine(const RunRecord& record) {
  // The ordered kind keeps the keys in table order; the plain one would sort them by name.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const Field& field : kFields) {
    if (field.text) {
      object[field.name] = record.*field.text;
    } else {
      object[field.name] = field.get(record);
    }
  }
  // The default handler would throw on a text that is not UTF-8. Line breaks inside texts are
  // escaped by dump, so the object stays on one line.
  return object.dump(-1, ' ', false, kReplaceInvalid) + "\n";
}

// A JSON object with every field of the record, each of its kind.
bool parseJsonLine(std::string_view line, RunRecord* record) {
  // The false makes a syntax error return a discarded value instead of throwing, and the next test
  // refuses it, as it is no object.
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
  if (!object.is_object()) return false;
  for (const Field& field : kFields) {
    const auto value = object.find(field.name);
    if (value == object.end()) return false;
    if (field.text) {
      if (!value->is_string()) return false;
      record->*field.text = value->get<std::string>();
      continue;
    }
    if (!value->is_number_integer()) return false;
    // Read straight as int64_t, a huge unsigned number could wrap into the range:
    // 18446744073709551615 would become -1. It is replaced by a value one above the range, which
    // the next test refuses.
    const int64_t number = value->is_number_unsigned() && value->get<uint64_t>() > kUint32High
                               ? field.high + 1
                               : value->get<int64_t>();
    if (number < field.low || number > field.high) return false;
    field.set(*record, number);
  }
  return true;
}

}  // namespace

RecordFormat RecordFormatFor(const std::string& path) {
  if (path.size() < 4) return RecordFormat::kJsonLines;
  std::string end = path.substr(path.size() - 4);
  // The unsigned char matters: tolower is undefined for the negative values a plain char can have.
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".csv" ? RecordFormat::kCsv : RecordFormat::kJsonLines;
}

std::string RecordFileHead(RecordFormat format) {
  return format == RecordFormat::kCsv ? std::string(kByteOrderMark) + csvHeader() + "\r\n" : std::string();
}

std::string RecordLine(const RunRecord& record, RecordFormat format) {
  return format == RecordFormat::kCsv ? csvLine(record) : jsonLine(record);
}

std::vector<RunRecord> ParseRecords(std::string_view content, RecordFormat format, size_t* skipped) {
  if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) content.remove_prefix(kByteOrderMark.size());
  const std::string header = csvHeader();
  std::vector<RunRecord> records;
  size_t bad = 0;
  while (!content.empty()) {
    // A last line without a line break is still tried, and refused only if it does not parse.
    const size_t end = std::min(content.find('\n'), content.size());
    std::string_view line = content.substr(0, end);
    content.remove_prefix(std::min(end + 1, content.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The header is passed over wherever it stands, not only at the top. One with other columns is
    // parsed as a record and counted as bad.
    if (line.empty() || (format == RecordFormat::kCsv && line == header)) continue;
    // Made anew for each line, so that fields set from a refused line do not leak into the next
    // record.
    RunRecord record;
    if (format == RecordFormat::kCsv ? parseCsvLine(line, &record) : parseJsonLine(line, &record)) {
      records.push_back(std::move(record));
    } else {
      ++bad;
    }
  }
  if (skipped) *skipped = bad;
  return records;
}
