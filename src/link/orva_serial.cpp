#include "orva_serial.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kReadSliceMs = 100;
constexpr uint32_t kWriteMsPerByte = 10;
constexpr uint32_t kWriteConstantMs = 100;
constexpr uint32_t kWriteSliceMs = 100;  // longest a write waits before the event pump runs again
constexpr uint32_t kQuietStepMs = 200;   // a step of a long wait in which nothing arrived
constexpr uint32_t kPumpSliceMs = 10;    // longest the event pump runs while a wait could end
constexpr uint32_t kBitsPerCharacter = 10;  // start bit, 8 data bits, stop bit
constexpr uint32_t kDefaultBaud = 9600;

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

// Waits up to `ms` for the line to be ready for `events` and returns as soon
// as it is: the poll events seen, 0 when the time passed, -1 when poll
// failed. Where a front end installed an event pump it runs in short slices
// meanwhile, so the window stays alive and readiness is noticed within a slice.
int waitForLine(int fd, short events, uint32_t ms) {
  const uint32_t start = DSMilliseconds();
  for (;;) {
    const uint32_t elapsed = DSMilliseconds() - start;
    const uint32_t left = elapsed >= ms ? 0 : ms - elapsed;
    const bool pump = DSHasEventPump();
    struct pollfd p {fd, events, 0};
    int ready = poll(&p, 1, pump ? 0 : static_cast<int>(left));
    if (ready > 0) return p.revents;
    if (ready < 0 && errno != EINTR) return -1;
    if (left == 0) return 0;
    if (pump) DSRunEventPump(std::min(left, kPumpSliceMs));
  }
}

void dropDtr(int fd) {
  int lines = TIOCM_DTR;
  ioctl(fd, TIOCMBIC, &lines);
}

// Opens a port exclusively: TIOCEXCL keeps other non-root openers out, and
// the advisory lock is what every copy of this program (root included) respects.
int openExclusive(const std::string& path, int* err) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *err = (errno == EWOULDBLOCK) ? EBUSY : errno;
    ::close(fd);
    return -1;
  }
  ioctl(fd, TIOCEXCL);
  return fd;
}

void releaseExclusive(int fd) {
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
}

}  // namespace

std::string SerialDevicePath(const std::string& portName) {
  if (!portName.empty() && portName[0] == '/') return portName;
  return "/dev/" + portName;
}

int32_t SerialProbePort(const std::string& path) {
  int err = 0;
  int fd = openExclusive(path, &err);
  if (fd < 0) return -err;
  releaseExclusive(fd);
  ::close(fd);
  return 1;
}

OrvaSerial::OrvaSerial(OrvaLog* log) : log_(log) {}

OrvaSerial::~OrvaSerial() {
  if (fd_ >= 0) {
    releaseExclusive(fd_);
    ::close(fd_);
  }
  if (ownsBuffer_) delete[] readBuffer_;
}

void OrvaSerial::InstallReadBuffer(char* buffer) {
  if (ownsBuffer_) delete[] readBuffer_;
  readBuffer_ = buffer;
  ownsBuffer_ = false;
}

void OrvaSerial::LogPort(uint32_t level, const char* format, ...) const {
  if (!log_) return;
  va_list args;
  va_start(args, format);
  log_->LogPrintV(level, tag(), format, args);
  va_end(args);
}

void OrvaSerial::LogClosed(const char* message) const {
  if (log_) log_->LogPrint(kLogFailure, "OrvaSerial", "%s", message);
}

int32_t OrvaSerial::DSOpen(const std::string& portName, int32_t baud) {
  if (fd_ >= 0) {
    if (log_) log_->LogPrint(kLogTraffic, "OrvaSerial", "DSOpen found port \"%d\" already open", fd_);
    DSClose();
    DSPause(100);
  }
  portName_ = portName;

  int err = 0;
  int fd = openExclusive(SerialDevicePath(portName), &err);
  if (fd < 0) {
    LogPort(kLogFailure, "DSOpen failed to open comm port (error %d)", err);
    return -err;
  }

  struct termios tio {};
  if (tcgetattr(fd, &tio) != 0) {
    err = errno;
    LogPort(kLogFailure, "DSOpen failed to retreive DCB on comm port (error %d)", err);
    releaseExclusive(fd);
    ::close(fd);
    return -err;
  }
  int32_t rate = baud == 0 ? static_cast<int32_t>(kDefaultBaud) : baud;
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 1;
  err = setSpeed(&tio, rate);
  if (err == 0 && tcsetattr(fd, TCSANOW, &tio) != 0) err = errno;
  if (err != 0) {
    LogPort(kLogFailure, "DSOpen failed to apply DCB on comm port (error %d)", err);
    releaseExclusive(fd);
    ::close(fd);
    return -err;
  }
  baudRate_ = rate;
  raiseModemLines(fd);
  tcflush(fd, TCIOFLUSH);
  fd_ = fd;

  if (!readBuffer_) {
    readBuffer_ = new (std::nothrow) char[kReadBufferSize];
    if (!readBuffer_) return kSerialNoBuffer;
    ownsBuffer_ = true;
  }
  std::memset(readBuffer_, 0, kReadBufferSize);
  pending_ = false;

  LogPort(kLogDetail, "DSOpen successfully opened and configured comm port at %d baud", rate);
  return 1;
}

int32_t OrvaSerial::DSClose() {
  if (fd_ < 0) return 0;
  dropDtr(fd_);
  releaseExclusive(fd_);
  int rc = ::close(fd_);
  int err = rc == 0 ? 0 : errno;
  fd_ = -1;
  if (ownsBuffer_) {
    delete[] readBuffer_;
    readBuffer_ = nullptr;
    ownsBuffer_ = false;
  }
  if (err != 0 && err != EINTR) {
    LogPort(kLogFailure, "DSClose failed to close comm port (error %d)", err);
    return -err;
  }
  LogPort(kLogDetail, "DSClose closed comm port");
  return 1;
}

int32_t OrvaSerial::DSWrite(const void* bytes, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  if (fd_ < 0) {
    LogClosed("DSWrite tried to write to a closed port");
    return kSerialPortFailed;
  }
  const uint32_t limitMs = kWriteConstantMs + kWriteMsPerByte * count;
  const uint32_t start = DSMilliseconds();
  const char* data = static_cast<const char*>(bytes);
  uint32_t done = 0;
  int err = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, data + done, count - done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      err = errno;
      break;
    }
    uint32_t elapsed = DSMilliseconds() - start;
    if (elapsed >= limitMs) {
      err = ETIMEDOUT;
      break;
    }
    int ready = waitForLine(fd_, POLLOUT, std::min(limitMs - elapsed, kWriteSliceMs));
    if (ready < 0) {
      err = errno;
      break;
    }
    if ((ready & (POLLERR | POLLHUP | POLLNVAL)) && !(ready & POLLOUT)) {
      err = EIO;
      break;
    }
  }
  if (err == 0) err = DrainOutput(start, limitMs);
  if (written) *written = done;
  if (err != 0) {
    LogPort(kLogFailure, "DSWrite WriteFile failed (error %d)", err);
    return kSerialPortFailed;
  }
  LogPort(kLogTraffic, "DSWrite wrote %u bytes", done);
  return static_cast<int32_t>(done);
}

int OrvaSerial::DrainOutput(uint32_t start, uint32_t limitMs) {
  for (;;) {
    int queued = 0;
    // A line that cannot tell what it still holds (a pseudo-terminal holds
    // nothing) counts as drained.
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return 0;
    const uint32_t elapsed = DSMilliseconds() - start;
    if (elapsed >= limitMs) return ETIMEDOUT;
    const uint32_t baud = baudRate_ > 0 ? static_cast<uint32_t>(baudRate_) : kDefaultBaud;
    const uint32_t wireMs = static_cast<uint32_t>(queued) * kBitsPerCharacter * 1000 / baud + 1;
    DSRunEventPump(std::min({wireMs, kWriteSliceMs, limitMs - elapsed}));
  }
}

OrvaSerial::ReadOutcome OrvaSerial::ReadOnce(char* dest, size_t capacity, size_t* got, int* err) {
  *got = 0;
  if (capacity == 0) return ReadOutcome::Empty;
  struct pollfd p {fd_, POLLIN, 0};
  int ready = poll(&p, 1, kReadSliceMs);
  if (ready < 0) {
    if (errno == EINTR) return ReadOutcome::Empty;
    *err = errno;
    return ReadOutcome::Failed;
  }
  if (ready == 0) return ReadOutcome::Empty;
  ssize_t n = ::read(fd_, dest, capacity);
  if (n > 0) {
    *got = static_cast<size_t>(n);
    return ReadOutcome::Data;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReadOutcome::Empty;
  // A readable port that yields nothing, or an error, is a line that was hung
  // up (an unplugged adapter): a failure, never a busy loop.
  *err = n < 0 ? errno : EIO;
  return ReadOutcome::Failed;
}

int32_t OrvaSerial::DSWait(uint32_t msTimeout, char ch) {
  if (fd_ < 0) {
    LogClosed("DSWait tried to operate on a closed port");
    return kSerialPortFailed;
  }
  if (!readBuffer_) return kSerialNoBuffer;

  const uint32_t start = DSMilliseconds();
  uint32_t elapsed = 0;
  size_t fill = 0;
  unsigned emptyReads = 0;
  readBuffer_[0] = '\0';
  for (;;) {
    size_t got = 0;
    int err = 0;
    ReadOutcome outcome = ReadOnce(readBuffer_ + fill, kReadBufferSize - 1 - fill, &got, &err);
    if (outcome == ReadOutcome::Failed) {
      LogPort(kLogFailure, "DSWait ReadFile failed (error %d)", err);
      return kSerialPortFailed;
    }
    if (outcome == ReadOutcome::Data) {
      fill += got;
      readBuffer_[fill] = '\0';
      if (std::memchr(readBuffer_, ch, fill) != nullptr) {
        pending_ = true;
        LogPort(kLogTraffic, "DSWait found '%c' in %u ms", ch, elapsed);
        return static_cast<unsigned char>(ch);
      }
      elapsed = DSMilliseconds() - start;
      // A full buffer without the character ends like a time-out once the
      // time is up; until then further bytes have no room and are left queued.
      if (fill < kReadBufferSize - 1) continue;
    }
    // Every empty read of a wait lets the front end's waiting events run,
    // so a window answers its user within about one read.
    if (outcome == ReadOutcome::Empty) DSProcessPendingEvents();
    elapsed = DSMilliseconds() - start;
    if (elapsed > msTimeout) {
      LogPort(kLogTraffic, "DSWait read %zu bytes, but never found '%c' in %u ms", fill, ch, elapsed);
      return 0;
    }
    if (fill == kReadBufferSize - 1) {
      // Buffer full: reads find no room and return at once, so the time is
      // waited out in slices instead of spinning.
      DSPause(kReadSliceMs);
      continue;
    }
    // Long waits give the front end its events, in steps that end as soon as
    // input arrives so that an answer is never left waiting.
    if (++emptyReads >= 6 && msTimeout > 400) waitForLine(fd_, POLLIN, kQuietStepMs);
  }
}

int32_t OrvaSerial::DSRead(void* destination, uint32_t capacity, uint32_t* count) {
  if (count) *count = 0;
  if (!readBuffer_) return kSerialNoBuffer;
  char* dest = static_cast<char*>(destination);
  uint32_t copied = 0;
  if (readBuffer_[0] != '\0') {
    size_t k = strnlen(readBuffer_, kReadBufferSize);
    if (k > capacity) {
      k = capacity;
      pending_ = true;
    }
    std::memcpy(dest, readBuffer_, k);
    copied = static_cast<uint32_t>(k);
    readBuffer_[0] = '\0';
    LogPort(kLogTraffic, "DSRead read %u bytes from gReadBuffer", copied);
  }
  if (count) *count = copied;
  if (pending_) {
    pending_ = false;
    return static_cast<int32_t>(copied);
  }
  if (fd_ < 0) {
    LogClosed("DSRead tried to read from a closed port");
    return kSerialPortFailed;
  }
  size_t got = 0;
  int err = 0;
  if (ReadOnce(dest + copied, capacity - copied, &got, &err) == ReadOutcome::Failed) {
    LogPort(kLogFailure, "DSRead ReadFile failed (error %d)", err);
    return kSerialPortFailed;
  }
  copied += static_cast<uint32_t>(got);
  if (count) *count = copied;
  LogPort(kLogTraffic, "DSRead read %zu btyes", got);
  return static_cast<int32_t>(copied);
}

int32_t OrvaSerial::DSPurge(int mode) {
  if (mode == 1 && fd_ >= 0) tcflush(fd_, TCIFLUSH);
  if (readBuffer_) readBuffer_[0] = '\0';
  return 0;
}

int32_t OrvaSerial::DSHostBaud(int32_t rate) {
  if (rate == baudRate_) return 0;
  if (portName_.empty()) return kSerialNoPortName;
  if (fd_ < 0) {
    LogPort(kLogFailure, "DSHostBaud failed to apply new baud rate \"%d\" (error %d)", rate, EBADF);
    return -EBADF;
  }
  struct termios tio {};
  int err = 0;
  if (tcgetattr(fd_, &tio) != 0) err = errno;
  if (err == 0) err = setSpeed(&tio, rate);
  if (err == 0 && tcsetattr(fd_, TCSANOW, &tio) != 0) err = errno;
  if (err != 0) {
    LogPort(kLogFailure, "DSHostBaud failed to apply new baud rate \"%d\" (error %d)", rate, err);
    return -err;
  }
  baudRate_ = rate;
  return 1;
}
