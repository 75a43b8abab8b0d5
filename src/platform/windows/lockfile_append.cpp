/*
 * Appends to, trims and reads files that several processes share, under a lock on the whole file.
 * Each locked operation opens its own LockedFile, checks the open's error, takes the lock, and
 * only then looks at the size or content. Appends and trims lock exclusively, reads share. The
 * lock ends with the object, after the result has been worked out.
 */
#include "locked_append.h"

#include <algorithm>
#include <cerrno>
#include <windows.h>

#include "error_numbers.h"
#include "handle_writes.h"
#include "wide_text.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle that holds a lock on the whole file, both dropped when it goes out
// of scope.
class LockedFile {
 public:
  LockedFile(const std::string& path, DWORD access, DWORD disposition)
      : handle_(CreateFileW(WideText(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) error_ = LastNegatedErrorNumber();
  }
  ~LockedFile() {
    // Unlocked explicitly before the close, because Windows may otherwise release the lock only
    // some time later.
    if (locked_) {
      OVERLAPPED whole{};
      UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
    }
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // The open's error, else 0.
  int32_t error() const { return error_; }
  HANDLE get() const { return handle_; }
  // Locks every byte, waiting for whoever holds the lock.
  int32_t Lock(bool exclusive) {
    OVERLAPPED whole{};
    // The range starts at offset 0, from the zeroed structure, and its length has all 64 bits set,
    // so it also covers bytes appended later.
    if (!LockFileEx(handle_, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD, &whole)) {
      return LastNegatedErrorNumber();
    }
    // Set only on success, so the destructor doesn't unlock what was never locked.
    locked_ = true;
    return 0;
  }

 private:
  HANDLE handle_;
  int32_t error_ = 0;
  bool locked_ = false;
};

// Reads the byte at `offset` into `byte`.
int32_t readByteAt(HANDLE file, uint64_t offset, char* byte) {
  OVERLAPPED at{};
  // The 64-bit offset is passed in two halves: 4294967301 becomes a low half of 5 and a high half
  // of 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(file, byte, 1, &got, &at)) return LastNegatedErrorNumber();
  return got == 1 ? 0 : -EIO;
}

}  // namespace

// Tries the open that an append needs, without locking or writing. A missing file is created empty
// and stays.
int32_t CheckAppendable(const std::string& path) {
  const LockedFile file(path, FILE_APPEND_DATA, OPEN_ALWAYS);
  return file.error();
}

int32_t AppendLineLocked(const std::string& path, std::string_view head, std::string_view line) {
  LockedFile file(path, GENERIC_READ | FILE_APPEND_DATA, OPEN_ALWAYS);
  if (file.error() < 0) return file.error();
  if (const int32_t locked = file.Lock(true); locked < 0) return locked;
  LARGE_INTEGER size{};
  // Measured under the lock: before it, two processes could both find the file empty and both
  // write the head.
  if (!GetFileSizeEx(file.get(), &size)) return LastNegatedErrorNumber();
  std::string bytes;
  if (size.QuadPart == 0) {
    bytes.assign(head);
  } else {
    char last = '\n';
    if (const int32_t read = readByteAt(file.get(), static_cast<uint64_t>(size.QuadPart) - 1, &last); read < 0) {
      return read;
    }
    // Ends a last line that was left open: after "abc", the line "x" is written as a line break
    // and "x".
    if (last != '\n') bytes = "\n";
  }
  bytes.append(line);
  if (const int32_t written = WriteAllTo(file.get(), bytes); written < 0) return written;
  // The flush runs while the lock is still held.
  return FlushFileBuffers(file.get()) ? 0 : LastNegatedErrorNumber();
}

// Adds the bytes as they are, with no head, no line break and no flush.
int32_t AppendLocked(const std::string& path, std::string_view bytes) {
  LockedFile file(path, GENERIC_READ | FILE_APPEND_DATA, OPEN_ALWAYS);
  if (file.error() < 0) return file.error();
  if (const int32_t locked = file.Lock(true); locked < 0) return locked;
  return WriteAllTo(file.get(), bytes);
}

// Keeps what follows the first boundary within the last `count` bytes, so the file starts on a
// whole record. With "ab,cd,ef,", a count of 5 and a comma, the tail is "d,ef," and "ef," is kept.
int32_t KeepTailLocked(const std::string& path, uint64_t count, char boundary) {
  LockedFile file(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (file.error() < 0) return file.error();
  if (const int32_t locked = file.Lock(true); locked < 0) return locked;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return LastNegatedErrorNumber();
  // A file shorter than `count` stays as it is; one of exactly that size is still cut at its first
  // boundary.
  if (static_cast<uint64_t>(size.QuadPart) < count) return 0;
  std::string tail(static_cast<size_t>(count), '\0');
  OVERLAPPED from{};
  const uint64_t start = static_cast<uint64_t>(size.QuadPart) - count;
  from.Offset = static_cast<DWORD>(start);
  from.OffsetHigh = static_cast<DWORD>(start >> 32);
  DWORD got = 0;
  if (count > 0 && !ReadFile(file.get(), tail.data(), static_cast<DWORD>(tail.size()), &got, &from)) {
    return LastNegatedErrorNumber();
  }
  tail.resize(got);
  const size_t at = tail.find(boundary);
  // Without a boundary in the tail nothing is kept and the file ends up empty, as it does for a
  // count of 0.
  const std::string_view kept = at == std::string::npos ? std::string_view() : std::string_view(tail).substr(at + 1);
  // The kept part goes over the start, then the file ends after it.
  LARGE_INTEGER origin{};
  if (!SetFilePointerEx(file.get(), origin, nullptr, FILE_BEGIN)) return LastNegatedErrorNumber();
  if (const int32_t written = WriteAllTo(file.get(), kept); written < 0) return written;
  // Cuts at the current position, which the write has left just after the kept part.
  if (!SetEndOfFile(file.get())) return LastNegatedErrorNumber();
  return FlushFileBuffers(file.get()) ? 0 : LastNegatedErrorNumber();
}

int32_t ReadFileLocked(const std::string& path, size_t limit, std::string* content) {
  content->clear();
  LockedFile file(path, GENERIC_READ, OPEN_EXISTING);
  if (file.error() < 0) return file.error();
  // A shared lock lets readers in together, but waits for an append or a trim to finish.
  if (const int32_t locked = file.Lock(false); locked < 0) return locked;
  char buffer[65536];
  while (content->size() < limit) {
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - content->size()));
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, want, &got, nullptr)) return LastNegatedErrorNumber();
    if (got == 0) break;
    content->append(buffer, got);
  }
  return 0;
}
