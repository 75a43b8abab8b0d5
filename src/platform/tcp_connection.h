// One TCP connection to a host name and port: connect within a time-out,
// send, take what has arrived without waiting, wait until it can be read or
// written, close. Small frames go out at once (no coalescing) and what
// arrives is acknowledged at once, so a server's small answers are not held
// back waiting for the acknowledgement of the one before. Every call
// returns a count, 1 or 0 as it says, or a negated system error number.
#pragma once

#include <cstdint>
#include <string>

// Why a connection could not be made.
enum class TcpFailure {
  None,
  Refused,      // nothing listens on the port
  UnknownHost,  // the host name does not resolve
  Unreachable,  // no route to the host, or no answer within the time-out
  Other,
};

enum class TcpDirection { Receive, Send };

class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Connects to `host` (a name or an address) on `port`, trying each address
  // the name has until one answers, all within `timeoutMs`: 1, or a negated
  // system error with its kind in `failure` (-EINVAL for an unknown host).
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

  bool isOpen() const { return socket_ >= 0; }
  // The system's number for the connection, for log lines.
  int32_t handle() const { return socket_; }

 private:
  int socket_ = -1;
};
