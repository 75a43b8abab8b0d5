#include "orva_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool acceptedLevel(uint32_t level) {
  return level == kLogSilent || level == kLogFailure || level == kLogMilestone ||
         level == kLogDetail || level == kLogTraffic;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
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
  localtime_r(&now, &local);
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

  int fd = ::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  bool ok = writeAll(fd, line.data(), line.size());
  ::close(fd);
  return ok ? static_cast<int>(line.size()) : 0;
}

int32_t OrvaLog::LogSize() const {
  int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  off_t end = ::lseek(fd, 0, SEEK_END);
  int err = errno;
  ::close(fd);
  if (end < 0) return -err;
  return end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
}

bool OrvaLog::LogKeepTail(long byteCount) {
  if (byteCount < 0) return false;
  std::unique_ptr<FILE, FileCloser> log(std::fopen(fileName_.c_str(), "rb"));
  if (!log || std::fseek(log.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(log.get());
  if (size < 0) return false;
  if (size < byteCount) return true;

  // The kept part starts just after the first line feed from size - n on.
  if (std::fseek(log.get(), size - byteCount, SEEK_SET) != 0) return false;
  int c;
  while ((c = std::fgetc(log.get())) != EOF && c != '\n') {
  }
  const long keptFrom = std::ftell(log.get());
  if (std::ferror(log.get()) || keptFrom < 0) return false;

  // Any failure from here on leaves the log as it was.
  std::vector<char> kept;
  try {
    kept.resize(static_cast<size_t>(size - keptFrom));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (std::fread(kept.data(), 1, kept.size(), log.get()) != kept.size()) return false;
  log.reset();

  const std::string tempName = fileName_ + ".temp";
  int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, kept.data(), kept.size());
  ok = (::close(fd) == 0) && ok;
  // rename() replaces the log atomically: the old file is never missing.
  if (ok) ok = std::rename(tempName.c_str(), fileName_.c_str()) == 0;
  if (!ok) ::unlink(tempName.c_str());
  return ok;
}
