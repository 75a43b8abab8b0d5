/*
 * Joins the host's line to an in-process peer through a port found by name in a registry shared by
 * the process. No thread works behind it: when the host calls, CatchUp lets the peer act and moves
 * bytes that are due from the in-flight queue to the readable buffer. The host's open, close,
 * write and rate change catch up first, so the peer does what was already due before it hears of
 * them.
 */
#include "memory_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "line_clock.h"

namespace {

// Peers that keep asking to act at a time already past are cut off after
// this many calls in one catch-up, so a faulty peer cannot hang the host.
constexpr int kMostActionsPerCatchUp = 100000;

struct Registry {
  std::mutex mutex;
  std::map<std::string, MemoryPort*> ports;
  uint64_t lastId = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}

MemoryPort* findPort(const std::string& portName) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.ports.find(portName);
  return it == r.ports.end() ? nullptr : it->second;
}

}  // namespace

bool IsMemoryPortName(const std::string& portName) { return portName.rfind(MemoryPort::kPrefix, 0) == 0; }

MemoryPort::MemoryPort(std::string name, MemoryPeer& peer, LineClock& clock)
    : portName_(kPrefix + name), peer_(peer), clock_(clock), lastReading_(clock.Milliseconds()) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Ids start at 1, which leaves 0 free to mean a closed line.
  id_ = ++r.lastId;
  registered_ = r.ports.emplace(portName_, this).second;
}

MemoryPort::~MemoryPort() {
  // A port that did not get its name must not erase the entry, which belongs to the port that did.
  if (!registered_) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.ports.erase(portName_);
}

uint64_t MemoryPort::Now() {
  const uint32_t reading = clock_.Milliseconds();
  // The 32-bit subtraction carries the 64-bit time over a wrap of the clock: from 0xFFFFFFF0 to
  // 0x10 adds 32 ms. It needs a reading at least once per wrap, about 49 days.
  now_ += static_cast<uint32_t>(reading - lastReading_);
  lastReading_ = reading;
  return now_;
}

void MemoryPort::Send(const std::string& bytes, uint64_t atMs) {
  if (!plugged_ || bytes.empty()) return;
  // Keeps the queue in order of arrival, so that looking at its front is enough elsewhere: bytes
  // meant for 50 but sent after bytes for 80 arrive at 80.
  if (!inFlight_.empty()) atMs = std::max(atMs, inFlight_.back().atMs);
  inFlight_.push_back({atMs, bytes});
}

// Leaves held_ and the id alone, so a line that was open stays open and works again after Plug.
void MemoryPort::Unplug() {
  plugged_ = false;
  inFlight_.clear();
  arrived_.clear();
}

void MemoryPort::Plug() { plugged_ = true; }

void MemoryPort::CatchUp() {
  const uint64_t now = Now();
  for (int i = 0; i < kMostActionsPerCatchUp; ++i) {
    const uint64_t due = peer_.NextActionMs();
    if (due > now) break;
    // The peer is given the time its action was due, not the present: at 100, actions due at 30
    // and 60 run as 30 and 60.
    peer_.Act(*this, due);
  }
  while (!inFlight_.empty() && inFlight_.front().atMs <= now) {
    arrived_ += inFlight_.front().bytes;
    inFlight_.pop_front();
  }
}

size_t MemoryPort::Readable() const { return arrived_.size(); }

uint32_t MemoryPort::TakeReadable(char* destination, uint32_t capacity) {
  const size_t n = std::min<size_t>(capacity, arrived_.size());
  if (n > 0) std::memcpy(destination, arrived_.data(), n);
  arrived_.erase(0, n);
  return static_cast<uint32_t>(n);
}

void MemoryPort::DropReadable() { arrived_.clear(); }

uint64_t MemoryPort::NextEventMs() const {
  const uint64_t peer = peer_.NextActionMs();
  return inFlight_.empty() ? peer : std::min(peer, inFlight_.front().atMs);
}

int32_t MemoryPort::HostOpen(int32_t baud, LineOpenError* error) {
  if (!plugged_) {
    error->kind = LineOpenFailure::NotAvailable;
    return -ENOENT;
  }
  if (held_) {
    error->kind = LineOpenFailure::InUse;
    return -EBUSY;
  }
  CatchUp();
  held_ = true;
  hostBaud_ = static_cast<uint32_t>(baud);
  // A fresh open starts with empty queues, as a local port's does.
  arrived_.clear();
  // Bytes still in flight outlast the clearing above and arrive in their time.
  peer_.HostOpened(*this, hostBaud_, Now());
  return 1;
}

void MemoryPort::HostClose() {
  CatchUp();
  held_ = false;
  peer_.HostClosed(*this, Now());
}

void MemoryPort::HostWrite(const std::string& bytes) {
  CatchUp();
  peer_.Receive(*this, bytes, Now());
}

void MemoryPort::HostSetRate(uint32_t baud) {
  CatchUp();
  hostBaud_ = baud;
  peer_.HostRate(*this, baud, Now());
}

MemoryLine::~MemoryLine() { Close(); }

// The id is compared as well as the name, so a port made anew under the same name is not taken for
// the one opened.
MemoryPort* MemoryLine::HeldPort() const {
  if (portId_ == 0) return nullptr;
  MemoryPort* port = findPort(portName_);
  return port && port->id() == portId_ ? port : nullptr;
}

int32_t MemoryLine::Open(int32_t baud, LineOpenError* error) {
  *error = {};
  MemoryPort* port = findPort(portName_);
  if (!port) {
    error->kind = LineOpenFailure::NotAvailable;
    return -ENOENT;
  }
  const int32_t opened = port->HostOpen(baud, error);
  if (opened < 0) return opened;
  portId_ = port->id();
  return 1;
}

int32_t MemoryLine::Close() {
  // Looked up before the id is cleared, since the lookup needs it. A second Close, as from the
  // destructor, finds no port and does nothing.
  MemoryPort* port = HeldPort();
  portId_ = 0;
  if (port) port->HostClose();
  return 1;
}

int32_t MemoryLine::Write(const char* bytes, uint32_t count) {
  MemoryPort* port = HeldPort();
  if (!port || !port->plugged()) return -EIO;
  port->HostWrite(std::string(bytes, count));
  return static_cast<int32_t>(count);
}

int32_t MemoryLine::WaitReady(LineDirection direction, uint32_t ms) {
  MemoryPort* port = HeldPort();
  // A vanished port counts as ready for input, so that the following Read reports the error.
  if (!port) return direction == LineDirection::Input ? 1 : -EIO;
  if (direction == LineDirection::Output) return port->plugged() ? 1 : -EIO;
  const uint64_t deadline = port->Now() + ms;
  for (;;) {
    port->CatchUp();
    // A pulled cable reads as ready: the read reports it.
    if (port->Readable() > 0 || !port->plugged()) return 1;
    const uint64_t now = port->Now();
    if (now >= deadline) return 0;
    // Sleeps to the next event but not past the deadline: at 1000 with 500 ms to wait and bytes
    // due at 1200, it sleeps 200. The floor of now + 1 keeps the loop moving when an event is
    // already overdue.
    const uint64_t next = std::min(deadline, std::max(port->NextEventMs(), now + 1));
    port->clock().Sleep(static_cast<uint32_t>(next - now));
  }
}

int32_t MemoryLine::Read(char* destination, uint32_t capacity) {
  MemoryPort* port = HeldPort();
  if (!port) return -EIO;
  port->CatchUp();
  // 0 means nothing has arrived yet; a pulled cable gives an error instead.
  if (port->Readable() == 0) return port->plugged() ? 0 : -EIO;
  return static_cast<int32_t>(port->TakeReadable(destination, capacity));
}

void MemoryLine::PurgeInput() {
  if (MemoryPort* port = HeldPort()) {
    port->CatchUp();
    port->DropReadable();
  }
}

int32_t MemoryLine::SetRate(int32_t baud) {
  MemoryPort* port = HeldPort();
  if (!port) return -EIO;
  port->HostSetRate(static_cast<uint32_t>(baud));
  return 0;
}

// Reads the port's flags without opening it, so the peer hears nothing of a probe.
int32_t ProbeMemoryPort(const std::string& portName, LineOpenFailure* failure) {
  MemoryPort* port = findPort(portName);
  if (!port || !port->plugged()) {
    if (failure) *failure = LineOpenFailure::NotAvailable;
    return -ENOENT;
  }
  if (port->held()) {
    if (failure) *failure = LineOpenFailure::InUse;
    return -EBUSY;
  }
  if (failure) *failure = LineOpenFailure::None;
  return 1;
}
