#include "tcp_connection.h"

#include <cerrno>
#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TcpFailure FailureOf(int err) {
  switch (err) {
    case ECONNREFUSED: return TcpFailure::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case ETIMEDOUT: return TcpFailure::Unreachable;
    default: return TcpFailure::Other;
  }
}

// Acknowledges what arrives at once instead of after the delayed
// acknowledgement's wait: a server that holds its next small segment until
// the last one is acknowledged (Nagle's rule) then sends it at once. The
// system clears the setting by itself, so it is made again after each read.
void AcknowledgeAtOnce(int s) {
#ifdef TCP_QUICKACK
  const int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
  (void)s;
#endif
}

uint32_t MsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Connects a new non-blocking socket to one address within `ms`: the socket,
// or -1 with the error in `err`.
int ConnectOne(const addrinfo& address, uint32_t ms, int* err) {
  const int s = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
  if (s < 0) {
    *err = errno;
    return -1;
  }
  *err = 0;
  if (::connect(s, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      *err = errno;
    } else {
      pollfd p{s, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&p, 1, static_cast<int>(ms));
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        *err = ETIMEDOUT;
      } else if (ready < 0) {
        *err = errno;
      } else {
        socklen_t length = sizeof *err;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, err, &length) != 0) *err = errno;
      }
    }
  }
  if (*err != 0) {
    ::close(s);
    return -1;
  }
  // Frames are written whole; each goes out at once instead of waiting for
  // the acknowledgement of the one before.
  const int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  AcknowledgeAtOnce(s);
  return s;
}

}  // namespace

TcpConnection::~TcpConnection() { Close(); }

int32_t TcpConnection::Connect(const std::string& host, uint16_t port, uint32_t timeoutMs, TcpFailure* failure) {
  Close();
  *failure = TcpFailure::None;
  const auto start = std::chrono::steady_clock::now();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    const int err = resolved == EAI_SYSTEM ? errno : EINVAL;
    *failure = (resolved == EAI_NONAME || resolved == EAI_FAIL || resolved == EAI_NODATA || resolved == EAI_AGAIN)
                   ? TcpFailure::UnknownHost
                   : TcpFailure::Other;
    return -(err != 0 ? err : EINVAL);
  }
  int err = ETIMEDOUT;
  for (const addrinfo* address = found; address; address = address->ai_next) {
    const uint32_t elapsed = MsSince(start);
    if (elapsed >= timeoutMs) {
      err = ETIMEDOUT;
      break;
    }
    socket_ = ConnectOne(*address, timeoutMs - elapsed, &err);
    if (socket_ >= 0) break;
  }
  ::freeaddrinfo(found);
  if (socket_ < 0) {
    *failure = FailureOf(err);
    return -err;
  }
  return 1;
}

int32_t TcpConnection::Send(const char* bytes, uint32_t count) {
  if (socket_ < 0) return -EBADF;
  for (;;) {
    const ssize_t n = ::send(socket_, bytes, count, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int32_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -errno;
  }
}

int32_t TcpConnection::Receive(char* destination, uint32_t capacity) {
  if (socket_ < 0) return -EBADF;
  if (capacity == 0) return 0;
  for (;;) {
    const ssize_t n = ::recv(socket_, destination, capacity, 0);
    if (n > 0) {
      AcknowledgeAtOnce(socket_);
      return static_cast<int32_t>(n);
    }
    if (n == 0) return -ECONNRESET;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -errno;
  }
}

int32_t TcpConnection::WaitReady(TcpDirection direction, uint32_t ms) {
  if (socket_ < 0) return -EBADF;
  pollfd p{socket_, static_cast<short>(direction == TcpDirection::Receive ? POLLIN : POLLOUT), 0};
  const int ready = ::poll(&p, 1, static_cast<int>(ms));
  if (ready < 0) return errno == EINTR ? 0 : -errno;
  if (ready == 0) return 0;
  if (direction == TcpDirection::Send && !(p.revents & POLLOUT)) return -EPIPE;
  return 1;
}

void TcpConnection::Close() {
  if (socket_ < 0) return;
  ::close(socket_);
  socket_ = -1;
}
