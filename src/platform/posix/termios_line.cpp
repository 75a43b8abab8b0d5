/*
 * Drives a local serial port as a raw, non-blocking 8N1 line. Open and the probe both take the
 * device through openExclusive and give it back with releaseExclusive before closing it. Error
 * numbers stay positive inside the helpers and are negated in the public results. fd_ is -1 while
 * the line is closed, and Write, Unsent, WaitReady, Read and SetRate use it unchecked, so Open
 * must have succeeded first.
 */
#include "termios_line.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// termios speed constant for a baud rate; B0 when the rate is not supported.
speed_t speedFor(int32_t baud) {
  switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
  }
}

int setSpeed(struct termios* tio, int32_t baud) {
  speed_t speed = speedFor(baud);
  // An unlisted rate such as 250000 becomes B0 and ends as EINVAL; B0 sent on to the port would
  // ask for a hang-up instead of a speed.
  if (speed == B0) return EINVAL;
  if (cfsetispeed(tio, speed) != 0 || cfsetospeed(tio, speed) != 0) return errno;
  return 0;
}

// Raises DTR and RTS. Pseudo-terminals refuse modem-line requests, which is
// not a failure: they have no modem lines.
void raiseModemLines(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);
}

void dropDtr(int fd) {
  int lines = TIOCM_DTR;
  ioctl(fd, TIOCMBIC, &lines);
}

// Opens a port exclusively: TIOCEXCL keeps other non-root openers out, and
// the advisory lock is what every copy of this program (root included) respects.
int openExclusive(const std::string& path, int* err) {
  // O_NONBLOCK keeps the open from waiting for a carrier and later lets Write return at once;
  // O_NOCTTY keeps the port from becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  // LOCK_NB makes a held lock fail at once; that case is reported as EBUSY, which
  // TermiosOpenFailure maps to InUse. errno is saved before close can change it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *err = (errno == EWOULDBLOCK) ? EBUSY : errno;
    ::close(fd);
    return -1;
  }
  ioctl(fd, TIOCEXCL);
  return fd;
}

void releaseExclusive(int fd) {
  // Exclusive mode belongs to the terminal, not to this descriptor, so it is cleared while the
  // descriptor is still open.
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
}

}  // namespace

std::string SerialDevicePath(const std::string& portName) {
  if (!portName.empty() && portName[0] == '/') return portName;
  return "/dev/" + portName;
}

LineOpenFailure TermiosOpenFailure(int err) {
  switch (err) {
    case 0: return LineOpenFailure::None;
    case EBUSY:
    case EAGAIN:
    case ETIMEDOUT: return LineOpenFailure::InUse;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return LineOpenFailure::NotAvailable;
    case EACCES:
    case EPERM: return LineOpenFailure::NoAccess;
    default: return LineOpenFailure::Other;
  }
}

std::unique_ptr<SerialLine> MakeLocalSerialLine(const std::string& portName) {
  return std::make_unique<TermiosLine>(portName);
}

int32_t ProbeLocalSerialPort(const std::string& portName, LineOpenFailure* failure) {
  int err = 0;
  int fd = openExclusive(SerialDevicePath(portName), &err);
  if (failure) *failure = TermiosOpenFailure(err);
  if (fd < 0) return -err;
  releaseExclusive(fd);
  ::close(fd);
  return 1;
}

std::string SerialDeviceGroup(const std::string& portName) {
  struct stat status {};
  if (::stat(SerialDevicePath(portName).c_str(), &status) != 0) return std::string();
  struct group entry {};
  struct group* found = nullptr;
  char buffer[1024];
  // A group without an entry gives 0 with found left null, so both are tested; an entry too long
  // for the buffer ends as an empty string too.
  if (getgrgid_r(status.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->gr_name) {
    return std::string();
  }
  return found->gr_name;
}

TermiosLine::~TermiosLine() { Close(); }

int32_t TermiosLine::Open(int32_t baud, LineOpenError* error) {
  *error = {};
  int err = 0;
  int fd = openExclusive(path_, &err);
  if (fd < 0) {
    error->kind = TermiosOpenFailure(err);
    return -err;
  }
  struct termios tio {};
  if (tcgetattr(fd, &tio) != 0) {
    err = errno;
    error->step = LineOpenStep::ReadSettings;
  } else {
    error->step = LineOpenStep::ApplySettings;
    cfmakeraw(&tio);
    // cfmakeraw leaves stop bits and hardware flow control alone, so they are cleared here; CLOCAL
    // then ignores the carrier and CREAD turns the receiver on.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 1;
    err = setSpeed(&tio, baud);
  }
  if (err == 0 && tcsetattr(fd, TCSANOW, &tio) != 0) err = errno;
  if (err != 0) {
    error->kind = LineOpenFailure::Other;
    releaseExclusive(fd);
    ::close(fd);
    return -err;
  }
  raiseModemLines(fd);
  // Flushed after the new settings apply, so bytes received under the old ones are dropped.
  tcflush(fd, TCIOFLUSH);
  fd_ = fd;
  *error = {};
  return 1;
}

int32_t TermiosLine::Close() {
  if (fd_ < 0) return 1;
  dropDtr(fd_);
  releaseExclusive(fd_);
  const int rc = ::close(fd_);
  const int err = rc == 0 ? 0 : errno;
  // Reset even when close failed: a second close could hit a number since given to another file.
  fd_ = -1;
  // An interrupted close has closed the descriptor all the same.
  return (err != 0 && err != EINTR) ? -err : 1;
}

int32_t TermiosLine::Write(const char* bytes, uint32_t count) {
  for (;;) {
    const ssize_t n = ::write(fd_, bytes, count);
    if (n >= 0) return static_cast<int32_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    return -errno;
  }
}

int32_t TermiosLine::Unsent() {
  int queued = 0;
  // A line that cannot tell what it still holds (a pseudo-terminal holds
  // nothing) counts as sent.
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return queued;
}

int32_t TermiosLine::WaitReady(LineDirection direction, uint32_t ms) {
  const short events = direction == LineDirection::Input ? POLLIN : POLLOUT;
  struct pollfd p {fd_, events, 0};
  const int ready = poll(&p, 1, static_cast<int>(ms));
  if (ready < 0) return errno == EINTR ? 0 : -errno;
  if (ready == 0) return 0;
  // A hung-up line that takes no output fails here rather than inviting writes. For input the same
  // state gives 1, and Read then reports it.
  if (direction == LineDirection::Output && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
    return -EIO;
  }
  return 1;
}

int32_t TermiosLine::Read(char* destination, uint32_t capacity) {
  // Without this, a read of no bytes would look like a hang-up below.
  if (capacity == 0) return 0;
  struct pollfd p {fd_, POLLIN, 0};
  // With VMIN at 0 an idle port may also read as 0 bytes, so the poll first tells idle from hung
  // up.
  const int ready = poll(&p, 1, 0);
  if (ready < 0) return errno == EINTR ? 0 : -errno;
  if (ready == 0) return 0;
  const ssize_t n = ::read(fd_, destination, capacity);
  if (n > 0) return static_cast<int32_t>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  // A readable port that yields nothing, or an error, is a line that was hung
  // up (an unplugged adapter): a failure, never a busy loop.
  return n < 0 ? -errno : -EIO;
}

void TermiosLine::PurgeInput() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

int32_t TermiosLine::SetRate(int32_t baud) {
  struct termios tio {};
  int err = 0;
  if (tcgetattr(fd_, &tio) != 0) err = errno;
  if (err == 0) err = setSpeed(&tio, baud);
  // TCSANOW does not wait for queued output, so bytes still unsent go out at the new rate.
  if (err == 0 && tcsetattr(fd_, TCSANOW, &tio) != 0) err = errno;
  return -err;
}
