#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "file_lock.h"

namespace {

// The open file that carries the lock; closing it releases the lock.
class FlockFileLock : public HeldFileLock {
 public:
  explicit FlockFileLock(int fd) : fd_(fd) {}
  ~FlockFileLock() override { ::close(fd_); }
  FlockFileLock(const FlockFileLock&) = delete;
  FlockFileLock& operator=(const FlockFileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

int32_t TakeFileLock(const std::string& path, std::unique_ptr<HeldFileLock>* lock) {
  lock->reset();
  // A fresh open file description of its own: flock locks of two
  // descriptions exclude each other, in one process as between processes.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return -errno;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int32_t result = errno == EWOULDBLOCK ? 0 : -errno;
    ::close(fd);
    return result;
  }
  *lock = std::make_unique<FlockFileLock>(fd);
  return 1;
}
