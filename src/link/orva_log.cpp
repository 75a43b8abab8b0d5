#include "orva_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>
#include <vector>

#include "files.h"
#include "local_time.h"
#include "locked_append.h"

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool acceptedLevel(uint32_t level) {
  return level == kLogSilent || level == kLogFailure || level == kLogMilestone ||
         level == kLogDetail || level == kLogTraffic;
}

}  // namespace

std::string LogStamp(const struct tm& local) {
  char stamp[64];
  int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
  std::snprintf(stamp, sizeof stamp, "%d %s %d %d:%02d:%02d", local.tm_mday, kMonths[month],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

OrvaLog::OrvaLog(std::string fileName, uint32_t level)
    : fileName_(std::move(fileName)), level_(acceptedLevel(level) ? level : kLogFailure) {}

int OrvaLog::LogPrint(uint32_t level, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = LogPrintV(level, tag, format, args);
  va_end(args);
  return written;
}

int OrvaLog::LogPrintV(uint32_t level, const char* tag, const char* format, va_list args) {
  if (level > level_) return 0;

  // Build the whole line first, so it reaches the file in one write.
  time_t now = time(nullptr);
  struct tm local {};
  LocalTimeOf(now, &local);
  std::string line = LogStamp(local);
  line += " - ";
  if (!linePrefix_.empty()) line += "[" + linePrefix_ + "] ";
  line += tag ? tag : "";
  line += ": ";

  int needed = 0;
  if (format) {
    va_list copy;
    va_copy(copy, args);
    needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
  }
  if (needed > 0) {
    std::vector<char> message(static_cast<size_t>(needed) + 1);
    std::vsnprintf(message.data(), message.size(), format, args);
    line.append(message.data(), static_cast<size_t>(needed));
  }
  line += "\r\n";

  // Under the file's lock: a cut before a feedback upload (here or in
  // another program) never drops a line appended meanwhile.
  return AppendLocked(fileName_, line) == 0 ? static_cast<int>(line.size()) : 0;
}

int32_t OrvaLog::LogSize() const {
  uint64_t size = 0;
  const int32_t got = FileSize(fileName_, &size);
  if (got < 0) return got;
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

bool OrvaLog::LogKeepTail(long byteCount) {
  if (byteCount < 0) return false;
  // The kept part starts just after the first line feed from size - n on,
  // cut under the lock the appenders take.
  try {
    return KeepTailLocked(fileName_, static_cast<uint64_t>(byteCount), '\n') == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
