// A serial port in memory: the host's link opens it as "memory:NAME", and an
// in-process peer (a virtual instrument, a test's script) answers at its
// other end. Everything runs on the host's thread: the peer is handed what
// the host writes and the time, says when it next wants to act, and is
// caught up to the host's time whenever the host touches the line or waits
// on it. On a virtual clock an answer time-out costs no wall time; on the
// system clock (a demo) the peer answers in real time.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "instrument_baud.h"
#include "serial_line.h"

class LineClock;
class MemoryPort;

// The peer at the far end of a memory port. Times are the port's
// milliseconds since it was made.
class MemoryPeer {
 public:
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  virtual ~MemoryPeer() = default;
  // Bytes the host wrote, at its current rate, as they leave the host.
  virtual void Receive(MemoryPort& port, const std::string& bytes, uint64_t nowMs) = 0;
  // The host opened the port at `baud` (DTR up) / closed it (DTR down); a
  // peer that only answers what it hears ignores these.
  virtual void HostOpened(MemoryPort&, uint32_t /*baud*/, uint64_t /*nowMs*/) {}
  virtual void HostClosed(MemoryPort&, uint64_t /*nowMs*/) {}
  // The host changed its rate.
  virtual void HostRate(MemoryPort&, uint32_t /*baud*/, uint64_t /*nowMs*/) {}
  // Called at the time NextActionMs named (or later): the peer does what was
  // due, sending through port.Send.
  virtual void Act(MemoryPort&, uint64_t /*nowMs*/) {}
  // When the peer next wants to act; kNever when it waits for the host.
  virtual uint64_t NextActionMs() const { return kNever; }
};

class MemoryPort {
 public:
  // Makes the port "memory:<name>" with `peer` at its far end, keeping time
  // by `clock`; the links that open it must keep the same clock. Both must
  // outlive the port. The name is known to MakeSerialLine while the port
  // lives; a name already taken gives a port that is never found
  // (registered() says so).
  MemoryPort(std::string name, MemoryPeer& peer, LineClock& clock);
  ~MemoryPort();
  MemoryPort(const MemoryPort&) = delete;
  MemoryPort& operator=(const MemoryPort&) = delete;

  static constexpr const char* kPrefix = "memory:";
  const std::string& portName() const { return portName_; }
  bool registered() const { return registered_; }

  // For the peer: `bytes` reach the host at `atMs` (never before bytes sent
  // earlier).
  void Send(const std::string& bytes, uint64_t atMs);
  // The cable is pulled: what is on its way is lost, the host's reads and
  // writes fail, and opening fails as for a port that is not there, until
  // Plug.
  void Unplug();
  void Plug();

  bool held() const { return held_; }
  // Tells this port from another made later under the same name.
  uint64_t id() const { return id_; }
  bool plugged() const { return plugged_; }
  uint32_t hostBaud() const { return hostBaud_; }
  // The port's time: the clock's milliseconds since the port was made.
  uint64_t Now();
  LineClock& clock() { return clock_; }

  // The host's side, for the memory line.
  int32_t HostOpen(int32_t baud, LineOpenError* error);
  void HostClose();
  void HostWrite(const std::string& bytes);
  void HostSetRate(uint32_t baud);
  // Lets the peer do what was due by now; what has arrived by now is readable.
  void CatchUp();
  // Bytes readable now.
  size_t Readable() const;
  uint32_t TakeReadable(char* destination, uint32_t capacity);
  void DropReadable();
  // When something next happens on the line: the peer acts or bytes arrive.
  uint64_t NextEventMs() const;

 private:
  struct Chunk {
    uint64_t atMs;
    std::string bytes;
  };

  std::string portName_;
  MemoryPeer& peer_;
  LineClock& clock_;
  uint64_t id_;
  bool registered_ = false;
  bool held_ = false;
  bool plugged_ = true;
  uint32_t hostBaud_ = kInstrumentBaud;
  uint64_t now_ = 0;
  uint32_t lastReading_ = 0;
  std::deque<Chunk> inFlight_;  // sent by the peer, in order of arrival
  std::string arrived_;         // arrived and not yet read
};

// The host's line on a memory port.
class MemoryLine : public SerialLine {
 public:
  explicit MemoryLine(std::string portName) : portName_(std::move(portName)) {}
  ~MemoryLine() override;

  int32_t Open(int32_t baud, LineOpenError* error) override;
  int32_t Close() override;
  int32_t Write(const char* bytes, uint32_t count) override;
  int32_t Unsent() override { return 0; }
  int32_t WaitReady(LineDirection direction, uint32_t ms) override;
  int32_t Read(char* destination, uint32_t capacity) override;
  void PurgeInput() override;
  int32_t SetRate(int32_t baud) override;
  int32_t Handle() const override { return static_cast<int32_t>(portId_); }

 private:
  // The port this line holds, found again by name at every call: a port
  // that went away (or was made anew) is a vanished device.
  MemoryPort* HeldPort() const;

  std::string portName_;
  uint64_t portId_ = 0;  // of the port while open; 0 when closed
};

// Whether a port name is of the memory form.
bool IsMemoryPortName(const std::string& portName);
// Probes a memory port: 1 when it is there and free, else -ENOENT or -EBUSY.
int32_t ProbeMemoryPort(const std::string& portName, LineOpenFailure* failure);
