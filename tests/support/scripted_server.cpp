/*
 * Plays a timed script against a virtual clock: arrivals sit in a list sorted by time, a flood is
 * computed from the elapsed time, and both are handed out by Receive. WaitReady asks NextEventMs
 * for the next moment something happens and moves the clock there, so a later Receive finds it
 * due. Times count from Connect, which must come before any traffic.
 */
#include "scripted_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

void ScriptedServer::Arrive(uint64_t atMs, std::string bytes) {
  // An arrival partly read stays where it is.
  const size_t from = nextArrival_ + (takenOfArrival_ > 0 ? 1 : 0);
  // The search starts behind a partly read arrival, since takenOfArrival_ is an offset into that
  // one's bytes. upper_bound puts the new entry after those of equal time, which keeps the order
  // given.
  const auto later = std::upper_bound(arrivals_.begin() + static_cast<std::ptrdiff_t>(from), arrivals_.end(),
                                      atMs, [](uint64_t at, const Arrival& a) { return at < a.atMs; });
  arrivals_.insert(later, Arrival{atMs, std::move(bytes)});
}

void ScriptedServer::Flood(uint64_t atMs, std::string unit, uint32_t bytesPerMs) {
  if (unit.empty() || bytesPerMs == 0) return;
  flooding_ = true;
  floodMs_ = atMs;
  floodUnit_ = std::move(unit);
  floodRate_ = bytesPerMs;
}

int32_t ScriptedServer::Connect(const std::string&, uint16_t, uint32_t, TcpFailure* failure) {
  *failure = TcpFailure::None;
  open_ = true;
  connectedMs_ = clock_.Now();
  return 1;
}

int32_t ScriptedServer::Send(const char* bytes, uint32_t count) {
  if (!open_) return -EBADF;
  if (Elapsed() >= endMs_) return -EPIPE;
  sent_.append(bytes, count);
  if (acknowledgeRates_) {
    std::string data;
    std::vector<TelnetCommand> commands;
    requests_.Feed(std::string_view(bytes, count), &data, &commands);
    for (const TelnetCommand& command : commands) {
      if (command.kind != TelnetCommand::Kind::Subnegotiation || command.option != telnet::kComPort ||
          command.value.empty() || static_cast<uint8_t>(command.value[0]) != telnet::kSetBaudRate) {
        continue;
      }
      const uint8_t answer = telnet::kSetBaudRate + telnet::kAnswerOffset;
      // The answer repeats the rate bytes that followed the subcommand byte. Due a millisecond
      // later, it takes its place among the scripted arrivals.
      Arrive(Elapsed() + 1, ComPortCommand(answer, command.value.substr(1)));
    }
  }
  return static_cast<int32_t>(count);
}

uint64_t ScriptedServer::NextEventMs() const {
  uint64_t next = endMs_;
  if (nextArrival_ < arrivals_.size()) next = std::min(next, arrivals_[nextArrival_].atMs);
  if (flooding_) {
    // The flood's next byte: now when some has arrived and was not taken,
    // else in the millisecond after the last that arrived.
    const uint64_t now = Elapsed();
    // The starting millisecond counts in full: a flood from 100 at 5 bytes per ms has brought 5
    // bytes at 100 and 15 at 102.
    const uint64_t arrived = now < floodMs_ ? 0 : (now - floodMs_ + 1) * floodRate_;
    next = std::min(next, now < floodMs_ ? floodMs_ : arrived > flooded_ ? now : now + 1);
  }
  return next;
}

int32_t ScriptedServer::Receive(char* destination, uint32_t capacity) {
  if (!open_) return -EBADF;
  const uint64_t now = Elapsed();
  uint32_t count = 0;
  // An arrival timed at or after the end is never delivered, while an earlier one can still be
  // read after the end.
  while (count < capacity && nextArrival_ < arrivals_.size() && arrivals_[nextArrival_].atMs <= now &&
         arrivals_[nextArrival_].atMs < endMs_) {
    const std::string& bytes = arrivals_[nextArrival_].bytes;
    const size_t n = std::min<size_t>(capacity - count, bytes.size() - takenOfArrival_);
    std::memcpy(destination + count, bytes.data() + takenOfArrival_, n);
    count += static_cast<uint32_t>(n);
    takenOfArrival_ += n;
    if (takenOfArrival_ == bytes.size()) {
      ++nextArrival_;
      takenOfArrival_ = 0;
    }
  }
  // From the end on this is 0, so flood bytes not taken by then are lost, unlike earlier arrivals.
  const uint64_t floodArrived = flooding_ && floodMs_ <= now && now < endMs_ ? (now - floodMs_ + 1) * floodRate_ : 0;
  while (count < capacity && flooded_ < floodArrived) {
    // flooded_ runs on across calls, so the unit continues where the last read stopped: with "abc"
    // and 4 bytes taken, the next is 'b'.
    destination[count++] = floodUnit_[flooded_++ % floodUnit_.size()];
  }
  delivered_ += count;
  // The end shows only when nothing is left to read; before it, an empty read returns 0.
  if (count == 0 && now >= endMs_) return -ECONNRESET;
  return static_cast<int32_t>(count);
}

int32_t ScriptedServer::WaitReady(TcpDirection direction, uint32_t ms) {
  if (!open_) return -EBADF;
  if (direction == TcpDirection::Send) return 1;
  const uint64_t now = Elapsed();
  const uint64_t next = NextEventMs();
  if (next <= now) return 1;
  // At 40 with the next event at 100, a wait of 60 ends at 100 with 1, and a wait of 50 ends at 90
  // with 0. The end of the connection counts as an event, so the caller goes on to read the error.
  if (next - now <= ms) {
    clock_.Sleep(static_cast<uint32_t>(next - now));
    return 1;
  }
  clock_.Sleep(ms);
  return 0;
}
