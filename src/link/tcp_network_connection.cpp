/*
 * Puts a TcpConnection behind the NetworkConnection interface, so that callers can hold a
 * connection without naming its class. Each call goes straight to the one TcpConnection held here,
 * with arguments and result unchanged; no state, check or lock is added on the way.
 */
#include "network_connection.h"

namespace {

class TcpNetworkConnection : public NetworkConnection {
 public:
  int32_t Connect(const std::string& host, uint16_t port, uint32_t timeoutMs, TcpFailure* failure) override {
    return tcp_.Connect(host, port, timeoutMs, failure);
  }
  int32_t Send(const char* bytes, uint32_t count) override { return tcp_.Send(bytes, count); }
  int32_t Receive(char* destination, uint32_t capacity) override { return tcp_.Receive(destination, capacity); }
  int32_t WaitReady(TcpDirection direction, uint32_t ms) override { return tcp_.WaitReady(direction, ms); }
  void Close() override { tcp_.Close(); }
  bool isOpen() const override { return tcp_.isOpen(); }
  int32_t handle() const override { return tcp_.handle(); }
  int32_t acknowledgeError() const override { return tcp_.acknowledgeError(); }

 private:
  TcpConnection tcp_;
};

}  // namespace

std::unique_ptr<NetworkConnection> MakeTcpNetworkConnection() { return std::make_unique<TcpNetworkConnection>(); }
