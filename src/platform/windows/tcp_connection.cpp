// A TCP connection through Winsock, with the contract of the POSIX one: the
// same failure kinds and the same negated error numbers of the C library.
#include "tcp_connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <cerrno>
#include <string>

#include "wide_text.h"

// How often the system acknowledges what arrives: 1 is every segment at
// once. Older MinGW headers lack it.
#ifndef SIO_TCP_SET_ACK_FREQUENCY
#define SIO_TCP_SET_ACK_FREQUENCY _WSAIOW(IOC_VENDOR, 23)
#endif

namespace {

// Winsock is started once for the program and left running until it ends.
bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// The C library's error number for a Winsock error.
int ErrorNumberOf(int wsaError) {
  switch (wsaError) {
    case WSAECONNREFUSED: return ECONNREFUSED;
    case WSAENETUNREACH: return ENETUNREACH;
    case WSAEHOSTUNREACH: return EHOSTUNREACH;
    case WSAENETDOWN: return ENETDOWN;
    case WSAETIMEDOUT: return ETIMEDOUT;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case WSAESHUTDOWN:
    case WSAENOTCONN: return ECONNRESET;
    case WSAEACCES: return EACCES;
    case WSAEADDRNOTAVAIL: return EADDRNOTAVAIL;
    case WSAEAFNOSUPPORT: return EAFNOSUPPORT;
    case WSAEINVAL: return EINVAL;
    case WSAENOBUFS: return ENOBUFS;
    case WSAEMFILE: return EMFILE;
    case WSANOTINITIALISED: return ENOSYS;
    default: return EIO;
  }
}

int LastErrorNumber() { return ErrorNumberOf(WSAGetLastError()); }

timeval Interval(uint32_t ms) {
  timeval t{};
  t.tv_sec = static_cast<long>(ms / 1000);
  t.tv_usec = static_cast<long>(ms % 1000) * 1000;
  return t;
}

// Waits up to `ms` until `s` can be read (or written, `write`), or has
// failed (`failed`): 1, 0 when the time passed, or a negated error number.
int WaitOn(SOCKET s, bool write, uint32_t ms, bool* failed) {
  fd_set ready;
  fd_set failures;
  FD_ZERO(&ready);
  FD_ZERO(&failures);
  FD_SET(s, &ready);
  FD_SET(s, &failures);
  timeval wait = Interval(ms);
  const int count = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failures, &wait);
  if (count == SOCKET_ERROR) return -LastErrorNumber();
  *failed = FD_ISSET(s, &failures) && !FD_ISSET(s, &ready);
  return count == 0 ? 0 : 1;
}

// Waits up to `ms` until the connection `s` is made: 1, 0 when the time
// passed, or -1 with the error in `err`.
int AwaitConnected(SOCKET s, uint32_t ms, int* err) {
  bool failed = false;
  const int ready = WaitOn(s, true, ms, &failed);
  if (ready < 0) {
    *err = -ready;
    return -1;
  }
  if (ready == 0) return 0;
  int soError = 0;
  int length = sizeof soError;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length) != 0) {
    *err = LastErrorNumber();
    return -1;
  }
  if (soError != 0 || failed) {
    *err = soError != 0 ? ErrorNumberOf(soError) : ECONNREFUSED;
    return -1;
  }
  return 1;
}

SOCKET SocketOf(intptr_t handle) { return static_cast<SOCKET>(handle); }

}  // namespace

int32_t TcpConnection::StartNetworking() { return WinsockStarted() ? 0 : -ENOSYS; }

TcpConnection::SocketHandle TcpConnection::ConnectAddress(const std::string& numeric, uint16_t port, uint32_t ms,
                                                          int* err) {
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(WideText(numeric).c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0) {
    *err = EINVAL;
    return kNoSocket;
  }
  const SOCKET s = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (s == INVALID_SOCKET) {
    *err = LastErrorNumber();
    FreeAddrInfoW(found);
    return kNoSocket;
  }
  // Programs this one starts get no copy of the connection.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  *err = 0;
  u_long nonBlocking = 1;
  if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    *err = LastErrorNumber();
  } else if (::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
    const int wsaError = WSAGetLastError();
    if (wsaError != WSAEWOULDBLOCK) {
      *err = ErrorNumberOf(wsaError);
    } else if (AwaitConnected(s, ms, err) == 0) {
      *err = ETIMEDOUT;
    }
  }
  FreeAddrInfoW(found);
  if (*err != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  // Frames are written whole; each goes out at once instead of waiting for
  // the acknowledgement of the one before.
  const BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return static_cast<SocketHandle>(s);
}

// Every segment acknowledged at once instead of after the delayed
// acknowledgement's wait, as TCP_QUICKACK does on Linux (a server holding
// its next small segment until the last one is acknowledged then sends it
// at once); unlike that one the setting lasts. Wine refuses it.
int32_t TcpConnection::AcknowledgeAtOnce() {
  DWORD frequency = 1;
  DWORD returned = 0;
  if (WSAIoctl(SocketOf(socket_), SIO_TCP_SET_ACK_FREQUENCY, &frequency, sizeof frequency, nullptr, 0, &returned, nullptr,
               nullptr) == 0) {
    return 0;
  }
  return -LastErrorNumber();
}

HostResolver SystemResolver() {
  return [](const std::string& host, std::vector<std::string>* addresses, TcpFailure* failure) -> int32_t {
    if (!WinsockStarted()) {
      *failure = TcpFailure::Other;
      return -ENOSYS;
    }
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    ADDRINFOW* found = nullptr;
    const int resolved = GetAddrInfoW(WideText(host).c_str(), nullptr, &hints, &found);
    if (resolved != 0) {
      *failure = (resolved == WSAHOST_NOT_FOUND || resolved == WSANO_DATA || resolved == WSATRY_AGAIN ||
                  resolved == WSANO_RECOVERY || resolved == WSAEINVAL)
                     ? TcpFailure::UnknownHost
                     : TcpFailure::Other;
      return -EINVAL;
    }
    for (const ADDRINFOW* address = found; address; address = address->ai_next) {
      wchar_t text[NI_MAXHOST];
      if (GetNameInfoW(address->ai_addr, static_cast<socklen_t>(address->ai_addrlen), text, NI_MAXHOST, nullptr, 0,
                       NI_NUMERICHOST) == 0) {
        addresses->push_back(Utf8Text(text));
      }
    }
    FreeAddrInfoW(found);
    return 1;
  };
}

int32_t TcpConnection::Send(const char* bytes, uint32_t count) {
  if (socket_ == kNoSocket) return -EBADF;
  const int n = ::send(SocketOf(socket_), bytes, static_cast<int>(count), 0);
  if (n >= 0) return n;
  const int wsaError = WSAGetLastError();
  if (wsaError == WSAEWOULDBLOCK) return 0;
  const int err = ErrorNumberOf(wsaError);
  return err == ECONNRESET ? -EPIPE : -err;
}

int32_t TcpConnection::Receive(char* destination, uint32_t capacity) {
  if (socket_ == kNoSocket) return -EBADF;
  if (capacity == 0) return 0;
  const int n = ::recv(SocketOf(socket_), destination, static_cast<int>(capacity), 0);
  if (n > 0) return n;
  if (n == 0) return -ECONNRESET;
  const int wsaError = WSAGetLastError();
  if (wsaError == WSAEWOULDBLOCK) return 0;
  return -ErrorNumberOf(wsaError);
}

int32_t TcpConnection::WaitReady(TcpDirection direction, uint32_t ms) {
  if (socket_ == kNoSocket) return -EBADF;
  bool failed = false;
  const int ready = WaitOn(SocketOf(socket_), direction == TcpDirection::Send, ms, &failed);
  if (ready <= 0) return ready;
  // A failed connection reads as ready (the read reports it) and cannot be
  // written.
  return failed && direction == TcpDirection::Send ? -EPIPE : 1;
}

void TcpConnection::Close() {
  if (socket_ == kNoSocket) return;
  ::closesocket(SocketOf(socket_));
  socket_ = kNoSocket;
  acknowledgeError_ = 0;
}
