// One TCP connection to a host name and port: connect within a time-out,
// send, take what has arrived without waiting, wait until it can be read or
// written, close. Small frames go out at once (no coalescing) and what
// arrives is acknowledged at once, so a server's small answers are not held
// back waiting for the acknowledgement of the one before. Every call
// returns a count, 1 or 0 as it says, or a negated system error number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Why a connection could not be made.
enum class TcpFailure {
  None,
  Refused,      // nothing listens on the port
  UnknownHost,  // the host name does not resolve
  Unreachable,  // no route to the host, or no answer within the time-out
  Other,
};

enum class TcpDirection { Receive, Send };

// Looks a host name (or an address) up: its addresses as numeric texts
// ("192.0.2.7", "::1") in `addresses`, 1, or a negated system error with its
// kind in `failure`. It may take as long as the system's lookup does: the
// connection bounds it by its own time-out.
using HostResolver =
    std::function<int32_t(const std::string& host, std::vector<std::string>* addresses, TcpFailure* failure)>;

// The system's name lookup.
HostResolver SystemResolver();

class TcpConnection {
 public:
  explicit TcpConnection(HostResolver resolver = SystemResolver());
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Connects to `host` (a name or an address) on `port`, trying each address
  // the name has until one answers, all within `timeoutMs` (the lookup
  // included): 1, or a negated system error with its kind in `failure`
  // (-EINVAL for an unknown host, -ETIMEDOUT when the time ran out).
  int32_t Connect(const std::string& host, uint16_t port, uint32_t timeoutMs, TcpFailure* failure);
  // Hands the system what it takes now: the count (0 when it takes nothing
  // now), or a negated system error (-EPIPE once the far end has gone).
  int32_t Send(const char* bytes, uint32_t count);
  // Takes what has arrived, at most `capacity` bytes, without waiting: the
  // count (0 when nothing is there), or a negated system error;
  // -ECONNRESET once the far end has closed the connection.
  int32_t Receive(char* destination, uint32_t capacity);
  // Waits up to `ms` until bytes (or the far end's close) can be received,
  // or bytes can be sent: 1, 0 when the time passed, or a negated system
  // error.
  int32_t WaitReady(TcpDirection direction, uint32_t ms);
  // Closes the connection (nothing when none is open).
  void Close();

  bool isOpen() const { return socket_ != kNoSocket; }
  // The system's number for the connection, for log lines.
  int32_t handle() const { return static_cast<int32_t>(socket_); }
  // The negated system error of the connection's request to acknowledge at
  // once, which it works without (answers may then wait for the delayed
  // acknowledgement); 0 when the system took it.
  int32_t acknowledgeError() const { return acknowledgeError_; }

 private:
  // A socket as both systems hold one: a descriptor, or a Windows SOCKET.
  using SocketHandle = intptr_t;
  static constexpr SocketHandle kNoSocket = -1;

  // The resolver's answer within `ms`, or -ETIMEDOUT (kind Unreachable)
  // when it gave none in time; the lookup then ends unheeded.
  int32_t LookUp(const std::string& host, uint32_t ms, std::vector<std::string>* addresses, TcpFailure* failure);
  // Each system's part of a connection. The system's network facility
  // started: 0, or a negated error.
  static int32_t StartNetworking();
  // A new socket connected to one numeric address within `ms`, without
  // delay for small frames; kNoSocket with the error number in `err`.
  static SocketHandle ConnectAddress(const std::string& numeric, uint16_t port, uint32_t ms, int* err);
  // Asks the system to acknowledge what arrives at once: 0, or the negated
  // error of a system that refuses.
  int32_t AcknowledgeAtOnce();

  HostResolver resolver_;
  SocketHandle socket_ = kNoSocket;
  int32_t acknowledgeError_ = 0;
};
