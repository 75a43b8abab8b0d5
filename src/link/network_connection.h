// The byte stream a network line speaks to its server over: a TCP
// connection (tcp_connection.h) in use, a scripted server in the tests and
// the fuzz targets. Every call means what TcpConnection's does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tcp_connection.h"

class NetworkConnection {
 public:
  virtual ~NetworkConnection() = default;

  virtual int32_t Connect(const std::string& host, uint16_t port, uint32_t timeoutMs, TcpFailure* failure) = 0;
  virtual int32_t Send(const char* bytes, uint32_t count) = 0;
  virtual int32_t Receive(char* destination, uint32_t capacity) = 0;
  virtual int32_t WaitReady(TcpDirection direction, uint32_t ms) = 0;
  virtual void Close() = 0;
  virtual bool isOpen() const = 0;
  virtual int32_t handle() const = 0;
  virtual int32_t acknowledgeError() const = 0;
};

// A TCP connection through the system's name lookup.
std::unique_ptr<NetworkConnection> MakeTcpNetworkConnection();
