#include "files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptor_writes.h"

namespace {

// The folder that holds `path`.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder of `path` durable: 0, or the negated errno
// when the folder cannot be opened or synced (the file is in place all the
// same, but a power cut may still undo the rename). A file system that does
// not sync folders at all (EINVAL) keeps its renames its own way.
int32_t syncFolderOf(const std::string& path) {
  const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int32_t result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : -errno;
  ::close(fd);
  return result;
}

// Makes a move from `from` to `to` durable: the folder that gained the name,
// then the one that lost it when that is another.
int32_t syncFoldersOfMove(const std::string& from, const std::string& to) {
  const int32_t gained = syncFolderOf(to);
  if (folderOf(from) == folderOf(to)) return gained;
  const int32_t lost = syncFolderOf(from);
  return gained != 0 ? gained : lost;
}

// The move of MoveFileUnlessTaken, without the folders' sync.
int32_t moveUnlessTaken(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 1;
    // Both names would be one file, which the next write to `from` would change.
    const int32_t error = -errno;
    ::unlink(to.c_str());
    return error;
  }
  if (errno == EEXIST) return 0;
  // A file system without hard links: check, then rename.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return 0;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 1 : -errno;
}

// Reads at most `limit` bytes from `fd` into `content` and closes it.
int32_t readHead(int fd, size_t limit, std::string* content) {
  char buffer[65536];
  int32_t result = 0;
  while (content->size() < limit) {
    const size_t want = std::min(sizeof buffer, limit - content->size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = -errno;
      break;
    }
    if (n == 0) break;
    content->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return result;
}

}  // namespace

int32_t AppendToFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -errno;
  const int32_t written = WriteAllTo(fd, bytes);
  ::close(fd);
  return written;
}

int32_t FileSize(const std::string& path, uint64_t* size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -errno;
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int32_t FileModifiedTime(const std::string& path, std::time_t* when) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -errno;
  *when = st.st_mtime;
  return 0;
}

int32_t ReadFileHead(const std::string& path, size_t limit, std::string* content, bool* opened) {
  content->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened) *opened = fd >= 0;
  if (fd < 0) return -errno;
  return readHead(fd, limit, content);
}

int32_t ReadFileFrom(const std::string& path, uint64_t offset, size_t limit, std::string* content) {
  content->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    const int32_t error = -errno;
    ::close(fd);
    return error;
  }
  return readHead(fd, limit, content);
}

int32_t ReadRegularFileHead(const std::string& path, size_t limit, std::string* content) {
  content->clear();
  // O_NONBLOCK: opening a named pipe must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat info {};
  const int32_t error = ::fstat(fd, &info) != 0 ? -errno
                        : S_ISDIR(info.st_mode)  ? -EISDIR
                        : !S_ISREG(info.st_mode) ? -EINVAL
                                                 : 0;
  if (error != 0) {
    ::close(fd);
    return error;
  }
  return readHead(fd, limit, content);
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("/") + 1); }

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int32_t ReplaceFileContent(const std::string& path, std::string_view content, ReplaceStep* failed) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    if (failed) *failed = ReplaceStep::Create;
    return -errno;
  }
  int32_t result = WriteAllTo(fd, content);
  if (result == 0 && ::fsync(fd) != 0) result = -errno;
  if (::close(fd) != 0 && result == 0) result = -errno;
  if (result == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) result = -errno;
  if (result != 0) {
    if (failed) *failed = ReplaceStep::Write;
    ::unlink(temporary.c_str());
    return result;
  }
  result = syncFolderOf(path);
  if (result != 0 && failed) *failed = ReplaceStep::SyncFolder;
  return result;
}

int32_t PlaceNewFile(const std::string& path, std::string_view content) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  int32_t result = WriteAllTo(fd, content);
  // On the disk before it has its name: after a power cut the file is
  // there whole or not at all, never there and empty.
  if (result == 0 && ::fsync(fd) != 0) result = -errno;
  if (::close(fd) != 0 && result == 0) result = -errno;
  if (result == 0 && ::link(temporary.c_str(), path.c_str()) != 0) result = -errno;
  ::unlink(temporary.c_str());
  return result == 0 ? syncFolderOf(path) : result;
}

int32_t WriteWholeFile(const std::string& path, std::string_view content, bool* opened) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (opened) *opened = fd >= 0;
  if (fd < 0) return -errno;
  int32_t result = WriteAllTo(fd, content);
  if (::close(fd) != 0 && result == 0) result = -errno;
  return result;
}

int32_t FileNamesInFolder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return -errno;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  const int32_t result = -errno;
  ::closedir(listing);
  return result;
}

int32_t MoveFileOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return -errno;
  return syncFoldersOfMove(from, to);
}

int32_t MoveFileUnlessTaken(const std::string& from, const std::string& to) {
  const int32_t moved = moveUnlessTaken(from, to);
  if (moved != 1) return moved;
  const int32_t synced = syncFoldersOfMove(from, to);
  return synced == 0 ? 1 : synced;
}

int32_t RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : -errno;
}
