/*
 * Opens a terminal device as a raw serial line and exchanges bytes with the far side. Send and
 * Receive wait in poll and do nothing once the descriptor is closed. Command and Frame build on
 * them: each drops old input, sends, then reads up to the character that ends its answer. A failed
 * open or baud setting leaves the descriptor at -1.
 */
#include "scripted_host.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "sim_port.h"

ScriptedHost::ScriptedHost(const std::string& path, uint32_t baud) {
  // Non-blocking, so that waiting is left to poll; O_NOCTTY keeps the device from becoming the
  // controlling terminal.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ >= 0 && !SetBaud(baud)) Close();
  if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

bool ScriptedHost::SetBaud(uint32_t baud) {
  struct termios tio {};
  if (fd_ < 0 || tcgetattr(fd_, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  return cfsetispeed(&tio, SpeedOfBaud(baud)) == 0 && cfsetospeed(&tio, SpeedOfBaud(baud)) == 0 &&
         tcsetattr(fd_, TCSANOW, &tio) == 0;
}

void ScriptedHost::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ScriptedHost::Send(const std::string& bytes) {
  size_t done = 0;
  while (fd_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p {fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return done == bytes.size();
}

std::string ScriptedHost::Receive(uint32_t timeoutMs, char until) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string got;
  while (fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    struct pollfd p {fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[1024];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;  // hung up
    got.append(buffer, static_cast<size_t>(n));
    // Searches the text gathered so far. Bytes that came in the same read after the character are
    // returned too.
    if (until != '\0' && got.find(until) != std::string::npos) break;
  }
  return got;
}

std::string ScriptedHost::Command(const std::string& line, uint32_t timeoutMs) {
  // Old input, such as the rest of an earlier answer, would otherwise be taken for this one.
  tcflush(fd_, TCIFLUSH);
  if (!Send(line + "\r")) return "";
  return Receive(timeoutMs, '>');
}

std::string ScriptedHost::Frame(const std::string& frame, uint32_t timeoutMs) {
  tcflush(fd_, TCIFLUSH);
  if (!Send(frame)) return "";
  return Receive(timeoutMs, '\r');
}

bool ScriptedHost::HungUp(uint32_t timeoutMs) {
  struct pollfd p {fd_, POLLIN, 0};
  if (fd_ < 0 || poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return false;
  if (p.revents & POLLHUP) return true;
  char c;
  // Readable can also mean end of file. A real byte is consumed here and counts as not hung up.
  return ::read(fd_, &c, 1) <= 0;
}
