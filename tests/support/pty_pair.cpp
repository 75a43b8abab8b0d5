#include "pty_pair.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
    ::close(fd);
    return;
  }
  char name[128];
  if (ptsname_r(fd, name, sizeof name) != 0) {
    ::close(fd);
    return;
  }
  // Raw on the slave from the start, so nothing sent before the code under
  // test configures the port is echoed or edited by the line discipline.
  struct termios tio {};
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  master_ = fd;
  slavePath_ = name;
}

PtyPair::~PtyPair() { hangUp(); }

std::string PtyPair::slaveName() const {
  const std::string prefix = "/dev/";
  return slavePath_.rfind(prefix, 0) == 0 ? slavePath_.substr(prefix.size()) : slavePath_;
}

bool PtyPair::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string PtyPair::receive(uint32_t timeoutMs, char until) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string got;
  while (master_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) break;
    struct pollfd p {master_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready <= 0) break;
    if (!(p.revents & POLLIN)) {
      // No slave holds the port yet (or any more): wait a little and look again.
      usleep(10000);
      continue;
    }
    char buffer[512];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      usleep(10000);
      continue;
    }
    got.append(buffer, static_cast<size_t>(n));
    if (until != '\0' && got.find(until) != std::string::npos) break;
  }
  return got;
}

void PtyPair::hangUp() {
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}
