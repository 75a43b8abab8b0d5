// Network ports are not there yet on Windows: every connection is refused
// as a system without the facility would refuse it.
#include <cerrno>

#include "tcp_connection.h"

TcpConnection::~TcpConnection() = default;

int32_t TcpConnection::Connect(const std::string&, uint16_t, uint32_t, TcpFailure* failure) {
  if (failure) *failure = TcpFailure::Other;
  return -ENOSYS;
}

int32_t TcpConnection::Send(const char*, uint32_t) { return -ENOTCONN; }

int32_t TcpConnection::Receive(char*, uint32_t) { return -ENOTCONN; }

int32_t TcpConnection::WaitReady(TcpDirection, uint32_t) { return -ENOTCONN; }

void TcpConnection::Close() {}
