#include "locked_append.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptor_writes.h"
#include "files.h"

namespace {

// Closes a descriptor when it goes out of scope (which also drops its lock).
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int openForAppend(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// Locks the whole file, waiting for whoever holds it. The lock belongs to the
// open file (not the process), so threads of one program exclude each other
// as two programs do.
int32_t lockWhole(int fd, short kind) {
  struct flock lock {};
  lock.l_type = kind;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
    if (errno != EINTR) return -errno;
  }
  return 0;
}

}  // namespace

int32_t CheckAppendable(const std::string& path) {
  const Descriptor file(openForAppend(path));
  return file.get() < 0 ? -errno : 0;
}

int32_t AppendLineLocked(const std::string& path, std::string_view head, std::string_view line) {
  const Descriptor file(openForAppend(path));
  if (file.get() < 0) return -errno;
  if (const int32_t locked = lockWhole(file.get(), F_WRLCK); locked < 0) return locked;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return -errno;
  std::string bytes;
  if (st.st_size == 0) {
    bytes.assign(head);
  } else {
    char last = '\n';
    errno = 0;
    if (::pread(file.get(), &last, 1, st.st_size - 1) != 1) return errno ? -errno : -EIO;
    if (last != '\n') bytes = "\n";
  }
  bytes.append(line);
  if (const int32_t written = WriteAllTo(file.get(), bytes); written < 0) return written;
  return ::fdatasync(file.get()) == 0 ? 0 : -errno;
}

int32_t AppendLocked(const std::string& path, std::string_view bytes) {
  // A cut replaces the file while appenders wait for its lock: one that then
  // finds another file under the name opens that one instead.
  constexpr int kMostReplacements = 100;
  for (int attempt = 0;; ++attempt) {
    const Descriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (file.get() < 0) return -errno;
    if (const int32_t locked = lockWhole(file.get(), F_WRLCK); locked < 0) return locked;
    struct stat held {};
    struct stat named {};
    if (::fstat(file.get(), &held) != 0) return -errno;
    const bool current =
        ::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    if (current || attempt == kMostReplacements) return WriteAllTo(file.get(), bytes);
  }
}

int32_t KeepTailLocked(const std::string& path, uint64_t count, char boundary) {
  const Descriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (file.get() < 0) return -errno;
  if (const int32_t locked = lockWhole(file.get(), F_WRLCK); locked < 0) return locked;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return -errno;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size < count) return 0;
  std::string tail(static_cast<size_t>(count), '\0');
  size_t got = 0;
  while (got < tail.size()) {
    const ssize_t n = ::pread(file.get(), tail.data() + got, tail.size() - got, static_cast<off_t>(size - count + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  tail.resize(got);
  const size_t at = tail.find(boundary);
  // The lock is held until the new file has taken the name: appenders
  // waiting for it then find the new file.
  return ReplaceFileContent(path, at == std::string::npos ? std::string_view() : std::string_view(tail).substr(at + 1));
}

int32_t ReadFileLocked(const std::string& path, size_t limit, std::string* content) {
  content->clear();
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return -errno;
  if (const int32_t locked = lockWhole(file.get(), F_RDLCK); locked < 0) return locked;
  char buffer[65536];
  while (content->size() < limit) {
    const size_t want = std::min(sizeof buffer, limit - content->size());
    const ssize_t n = ::read(file.get(), buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) break;
    content->append(buffer, static_cast<size_t>(n));
  }
  return 0;
}
