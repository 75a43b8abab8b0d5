/*
 * Host writes enter through Receive, which cuts the pending bytes into units and passes them on
 * one by one; answering a unit records it, asks the responder and sends the reply through the
 * port. The rate carries over between units, so one reply can decide whether the next unit is
 * understood.
 */
#include "scripted_peer.h"

#include <atomic>

namespace {

// Each peer's port has a name of its own, also beside others in one process.
std::string nextPortName() {
  static std::atomic<unsigned> made{0};
  return "scripted-" + std::to_string(++made);
}

}  // namespace

ScriptedPeer::ScriptedPeer(VirtualClock& clock, Responder responder, PeerFraming framing)
    : responder_(std::move(responder)), framing_(framing), port_(nextPortName(), *this, clock) {}

std::vector<std::string> ScriptedPeer::commands() const {
  std::vector<std::string> out;
  for (const HeardUnit& unit : units_) out.push_back(unit.text);
  return out;
}

size_t ScriptedPeer::count(const std::string& unit) const {
  size_t n = 0;
  for (const HeardUnit& heard : units_) n += heard.text == unit;
  return n;
}

void ScriptedPeer::restart(Responder responder) {
  responder_ = std::move(responder);
  rate_ = 9600;
  // Half a unit left from before would otherwise become the start of the new instrument's first
  // one.
  pending_.clear();
  units_.clear();
}

void ScriptedPeer::Receive(MemoryPort& port, const std::string& bytes, uint64_t nowMs) {
  pending_ += bytes;
  for (const std::string& unit : TakeUnits(framing_, &pending_)) answer(port, unit, nowMs);
}

void ScriptedPeer::answer(MemoryPort& port, const std::string& unit, uint64_t nowMs) {
  const int hostRate = static_cast<int>(port.hostBaud());
  // With the peer at 9600 and the host at 19200, the entry is "<garbled>" at 19200 and the
  // responder is not asked.
  if (framing_ != PeerFraming::Loader && hostRate != rate_) {
    units_.push_back({"<garbled>", hostRate});
    return;
  }
  units_.push_back({unit, hostRate});
  if (!responder_) return;
  const PeerReply reply = responder_(unit);
  // A hang-up overrides the reply's text, delay and rate.
  if (reply.hangUp) {
    port.Unplug();
    return;
  }
  port.Send(reply.text, nowMs + reply.delayMs);
  if (reply.switchToRate) rate_ = reply.switchToRate;
}
