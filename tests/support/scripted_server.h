// A serial device server played by a script, at the far end of a network
// line on a virtual clock: what it sends and when (counted from the
// connection), a flood it never stops, when it ends the connection, and
// whether it acknowledges the rates the line asks for. It keeps everything
// the line sent. A wait for input moves the clock to the next arrival, so a
// line's time-outs cost no wall time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network_connection.h"
#include "telnet_codec.h"
#include "virtual_clock.h"

class ScriptedServer : public NetworkConnection {
 public:
  explicit ScriptedServer(VirtualClock& clock) : clock_(clock) {}

  // `bytes` arrive `atMs` after the connection was made (in the order given
  // among equal times).
  void Arrive(uint64_t atMs, std::string bytes);
  // From `atMs` on, `unit` arrives again and again, `bytesPerMs` bytes in
  // every millisecond.
  void Flood(uint64_t atMs, std::string unit, uint32_t bytesPerMs);
  // The server ends the connection `atMs` after it was made, once what
  // arrived before has been read.
  void EndAt(uint64_t atMs) { endMs_ = atMs; }
  // Answers each SET-BAUDRATE the line sends with its acknowledgement, a
  // millisecond later.
  void AcknowledgeRates() { acknowledgeRates_ = true; }

  // Everything the line sent, as it crossed the connection.
  const std::string& sent() const { return sent_; }
  // How many bytes the line took out of the connection.
  uint64_t delivered() const { return delivered_; }

  int32_t Connect(const std::string& host, uint16_t port, uint32_t timeoutMs, TcpFailure* failure) override;
  int32_t Send(const char* bytes, uint32_t count) override;
  int32_t Receive(char* destination, uint32_t capacity) override;
  int32_t WaitReady(TcpDirection direction, uint32_t ms) override;
  void Close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  int32_t handle() const override { return open_ ? 7 : -1; }
  int32_t acknowledgeError() const override { return 0; }

 private:
  struct Arrival {
    uint64_t atMs;
    std::string bytes;
  };
  uint64_t Elapsed() const { return clock_.Now() - connectedMs_; }
  // When the next byte arrives (counted from the connection), or the end;
  // UINT64_MAX when nothing more comes.
  uint64_t NextEventMs() const;

  VirtualClock& clock_;
  std::vector<Arrival> arrivals_;  // in time order
  size_t nextArrival_ = 0;
  size_t takenOfArrival_ = 0;
  bool flooding_ = false;
  uint64_t floodMs_ = 0;
  std::string floodUnit_;
  uint32_t floodRate_ = 0;
  uint64_t flooded_ = 0;  // bytes of the flood taken so far
  uint64_t endMs_ = UINT64_MAX;
  bool acknowledgeRates_ = false;
  TelnetReader requests_;
  std::string sent_;
  uint64_t delivered_ = 0;
  uint64_t connectedMs_ = 0;
  bool open_ = false;
};
