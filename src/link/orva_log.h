// The error file: one stamped line per message, filtered by level.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "printf_format.h"

// Message levels.
enum : uint32_t {
  kLogSilent = 0,
  kLogFailure = 1,
  kLogMilestone = 10,
  kLogDetail = 30,
  kLogTraffic = 40,
};

class OrvaLog {
 public:
  // A level other than 0, 1, 10, 30 or 40 becomes 1. The file is created
  // (mode 0600) only when the first message is written; an existing file is
  // appended to.
  OrvaLog(std::string fileName, uint32_t level);

  // Appends "<stamp> - <tag>: <message>\r\n" when level <= the log's level.
  // Returns the characters written, or 0 when filtered or the file cannot be
  // opened. The file is opened and closed per line.
  int LogPrint(uint32_t level, const char* tag, const char* format, ...)
      ORVA_PRINTF_FORMAT(4, 5);
  int LogPrintV(uint32_t level, const char* tag, const char* format, va_list args)
      ORVA_PRINTF_FORMAT(4, 0);

  // Length of the file in bytes, or the negated errno when it cannot be opened.
  int32_t LogSize() const;

  // Cuts the file to at most its last `byteCount` bytes, starting at a line.
  // On any failure it returns false and the file stays whole.
  bool LogKeepTail(long byteCount);

  // Marks every following line with "[<prefix>] " before its tag (nothing
  // when empty): the lines of updates that share one file at the same time
  // each name their port.
  void SetLinePrefix(std::string prefix) { linePrefix_ = std::move(prefix); }

  const std::string& fileName() const { return fileName_; }
  uint32_t level() const { return level_; }

 private:
  std::string fileName_;
  uint32_t level_;
  std::string linePrefix_;
};

// Formats the stamp of a log line ("12 Nov 2013 21:25:30") for a local time.
std::string LogStamp(const struct tm& local);
