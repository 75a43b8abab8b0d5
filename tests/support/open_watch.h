// A watch on folders that tells which of their files were opened: a test
// that a run touches no port but its own. POSIX only (inotify).
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// The files opened below the watched folders (their own entries, not their
// subfolders') while it lives.
class OpenWatch {
 public:
  OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool watch(const std::filesystem::path& folder) { return fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN) >= 0; }
  // Whether anything in a watched folder was opened (the folders' own
  // listing included) since the last call.
  std::vector<std::string> opened() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        names.push_back(event->len ? event->name : ".");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

