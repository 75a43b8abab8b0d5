#include <windows.h>

#include "error_numbers.h"
#include "file_lock.h"
#include "wide_text.h"

namespace {

// The open handle that carries the lock; closing it releases the lock.
class LockFileFileLock : public HeldFileLock {
 public:
  explicit LockFileFileLock(HANDLE file) : file_(file) {}
  ~LockFileFileLock() override { CloseHandle(file_); }
  LockFileFileLock(const LockFileFileLock&) = delete;
  LockFileFileLock& operator=(const LockFileFileLock&) = delete;

 private:
  HANDLE file_;
};

}  // namespace

int32_t TakeFileLock(const std::string& path, std::unique_ptr<HeldFileLock>* lock) {
  lock->reset();
  // Shared for every access, so that another run's open succeeds and finds
  // the lock taken instead of failing with a sharing violation.
  const HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastNegatedErrorNumber();
  // Every byte, as far as a file can reach: the lock covers the file
  // whatever its length.
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return error == ERROR_LOCK_VIOLATION ? 0 : NegatedErrorNumber(error);
  }
  *lock = std::make_unique<LockFileFileLock>(file);
  return 1;
}
