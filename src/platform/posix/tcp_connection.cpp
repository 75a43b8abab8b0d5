#include "tcp_connection.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Acknowledges what arrives at once instead of after the delayed
// acknowledgement's wait: a server that holds its next small segment until
// the last one is acknowledged (Nagle's rule) then sends it at once. The
// system clears the setting by itself, so it is made again after each read.
// 0, or the negated error of a system that refuses it.
int32_t AcknowledgeOnSocket(int s) {
#ifdef TCP_QUICKACK
  const int on = 1;
  return ::setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) == 0 ? 0 : -errno;
#else
  (void)s;
  return 0;
#endif
}

// The numeric address (as the resolver gives it) and port as the system
// takes them: a list of one, to be freed by the caller, or nullptr.
addrinfo* NumericAddress(const std::string& address, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  return ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) == 0 ? found : nullptr;
}

}  // namespace

int32_t TcpConnection::StartNetworking() { return 0; }

int32_t TcpConnection::AcknowledgeAtOnce() { return AcknowledgeOnSocket(static_cast<int>(socket_)); }

TcpConnection::SocketHandle TcpConnection::ConnectAddress(const std::string& numeric, uint16_t port, uint32_t ms,
                                                          int* err) {
  addrinfo* found = NumericAddress(numeric, port);
  if (!found) {
    *err = EINVAL;
    return kNoSocket;
  }
  const addrinfo& address = *found;
  const int s = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
  if (s < 0) {
    *err = errno;
    ::freeaddrinfo(found);
    return kNoSocket;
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
  ::freeaddrinfo(found);
  if (*err != 0) {
    ::close(s);
    return kNoSocket;
  }
  // Frames are written whole; each goes out at once instead of waiting for
  // the acknowledgement of the one before.
  const int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return s;
}

HostResolver SystemResolver() {
  return [](const std::string& host, std::vector<std::string>* addresses, TcpFailure* failure) -> int32_t {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (resolved != 0) {
      const int err = resolved == EAI_SYSTEM ? errno : EINVAL;
      *failure = (resolved == EAI_NONAME || resolved == EAI_FAIL || resolved == EAI_NODATA || resolved == EAI_AGAIN)
                     ? TcpFailure::UnknownHost
                     : TcpFailure::Other;
      return -(err != 0 ? err : EINVAL);
    }
    for (const addrinfo* address = found; address; address = address->ai_next) {
      char text[NI_MAXHOST];
      if (::getnameinfo(address->ai_addr, address->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
        addresses->push_back(text);
      }
    }
    ::freeaddrinfo(found);
    return 1;
  };
}

int32_t TcpConnection::Send(const char* bytes, uint32_t count) {
  if (socket_ == kNoSocket) return -EBADF;
  for (;;) {
    const ssize_t n = ::send(static_cast<int>(socket_), bytes, count, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int32_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -errno;
  }
}

int32_t TcpConnection::Receive(char* destination, uint32_t capacity) {
  if (socket_ == kNoSocket) return -EBADF;
  if (capacity == 0) return 0;
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(socket_), destination, capacity, 0);
    if (n > 0) {
      AcknowledgeOnSocket(static_cast<int>(socket_));
      return static_cast<int32_t>(n);
    }
    if (n == 0) return -ECONNRESET;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -errno;
  }
}

int32_t TcpConnection::WaitReady(TcpDirection direction, uint32_t ms) {
  if (socket_ == kNoSocket) return -EBADF;
  pollfd p{static_cast<int>(socket_), static_cast<short>(direction == TcpDirection::Receive ? POLLIN : POLLOUT), 0};
  const int ready = ::poll(&p, 1, static_cast<int>(ms));
  if (ready < 0) return errno == EINTR ? 0 : -errno;
  if (ready == 0) return 0;
  if (direction == TcpDirection::Send && !(p.revents & POLLOUT)) return -EPIPE;
  return 1;
}

void TcpConnection::Close() {
  if (socket_ == kNoSocket) return;
  ::close(static_cast<int>(socket_));
  socket_ = kNoSocket;
  acknowledgeError_ = 0;
}
