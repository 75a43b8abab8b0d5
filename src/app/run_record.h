// The production record: one line per finished update, success or not, that
// says which instrument got which firmware, when, on which computer and port,
// and how it ended. A file named *.csv holds CSV (a header line, RFC 4180
// quoting, UTF-8 with a byte-order mark); any other name holds JSON Lines.
// In both every record is one physical line (a line break inside a text is
// written as \n), so a line torn by a crash never swallows the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One finished update. Texts are UTF-8 (anything else is replaced when the
// record is written).
struct RunRecord {
  std::string time;             // when it ended, UTC, ISO 8601 ("2026-12-18T05:41:29Z")
  std::string computer;         // the computer's name
  std::string port;
  int32_t instrumentType = 0;   // the instrument kind (0: not known)
  std::string instrument;       // the kind's name ("" when not known)
  std::string serialNumber;     // as the instrument held it ("" when not read)
  std::string newSerialNumber;  // the one written by the run, if any
  std::string versionBefore;    // "1.37"; "" when not known
  std::string versionAfter;     // "" unless the update succeeded
  std::string firmwareFile;     // the firmware file's name, or kBuiltInFirmwareName
  std::string firmwareSha256;   // 64 lowercase hexadecimal digits
  int32_t result = 0;           // the run's result code (1 updated)
  std::string message;          // the box text that ended the run
  uint32_t seconds = 0;
  std::string backupFile;       // the settings backup kept or left ("" when none)
  std::string programVersion;

  bool operator==(const RunRecord&) const = default;
};

// The name a record gives the image the program carries.
inline constexpr const char* kBuiltInFirmwareName = "built-in";

enum class RecordFormat { kCsv, kJsonLines };

// CSV for a name ending in ".csv" (in any case), JSON Lines otherwise.
RecordFormat RecordFormatFor(const std::string& path);

// What an empty file starts with: for CSV the byte-order mark and the
// header line, for JSON Lines nothing.
std::string RecordFileHead(RecordFormat format);

// The record as one line, ending in "\n" ("\r\n" in CSV). In CSV every text cell is quoted,
// and one that starts with '=', '+', '-', '@' (or the apostrophe that marks
// them) gets an apostrophe in front, so that a spreadsheet never runs it as
// a formula; a backslash is written "\\", a line break "\n", a carriage
// return "\r".
std::string RecordLine(const RunRecord& record, RecordFormat format);

// The records of a file's content, as they were written. The byte-order
// mark, the header line, blank lines and lines that are not a whole record
// (torn by a crash, or not a record at all) are skipped; `skipped` (when
// given) counts the last two.
std::vector<RunRecord> ParseRecords(std::string_view content, RecordFormat format, size_t* skipped = nullptr);
