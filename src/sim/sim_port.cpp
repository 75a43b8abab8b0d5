#include "sim_port.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "sim_line.h"

namespace {

constexpr int kWriteStallMs = 1000;

}  // namespace

int32_t SimPort::Open() {
  Close();
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -errno;
  char name[128];
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
    const int err = errno;
    ::close(fd);
    return -err;
  }
  struct termios tio {};
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
  }
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) {
    const int err = errno;
    ::close(fd);
    return -err;
  }
  ::close(slave);
  master_ = fd;
  slavePath_ = name;
  return 1;
}

void SimPort::Close() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

uint32_t SimPort::HostBaud() const {
  struct termios tio {};
  if (master_ < 0 || tcgetattr(master_, &tio) != 0) return 0;
  return BaudOfSpeed(cfgetospeed(&tio));
}

bool SimPort::WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    struct pollfd p {master_, POLLOUT, 0};
    if (poll(&p, 1, kWriteStallMs) <= 0 || !(p.revents & POLLOUT)) return false;
  }
  return done == bytes.size();
}
