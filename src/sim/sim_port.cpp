/*
 * Creates a pseudo-terminal pair and keeps only the master's descriptor, through which it writes
 * to the host and reads the host's line speed. A descriptor of -1 marks the port closed, and the
 * methods test it before use.
 */
#include "sim_port.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kWriteStallMs = 1000;

}  // namespace

uint32_t BaudOfSpeed(speed_t speed) {
  switch (speed) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
  }
}

// Searches by way of BaudOfSpeed, so the two directions agree; a new rate has to go into both the
// switch and this list.
speed_t SpeedOfBaud(uint32_t baud) {
  for (speed_t speed : {B300, B600, B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200, B230400, B460800,
                        B921600}) {
    if (BaudOfSpeed(speed) == baud) return speed;
  }
  return B0;
}

int32_t SimPort::Open() {
  Close();
  // O_NONBLOCK makes a full line return EAGAIN, so WriteAll can wait in poll with a limit.
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -errno;
  char name[128];
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
    // Saved first because close may overwrite errno.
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
  // Set only after every step has worked, so a failed Open leaves the port closed.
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
    // The wait starts afresh after each partial write, so a slow host that keeps reading may take
    // longer than a second in all.
    struct pollfd p {master_, POLLOUT, 0};
    if (poll(&p, 1, kWriteStallMs) <= 0 || !(p.revents & POLLOUT)) return false;
  }
  return done == bytes.size();
}
