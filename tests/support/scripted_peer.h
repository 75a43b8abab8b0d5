// A scripted instrument at the far end of a port in memory: it answers each
// unit the host writes (a command line, an SDI-12 command, a loader frame)
// with what a test's responder returns. It runs on the host's own thread and
// keeps the time of a virtual clock, which the test gives to the host's link
// as well, so that waiting out a silent instrument costs no wall time.
//
//   VirtualClock clock;
//   ScriptedPeer peer(clock, [](const std::string& unit) -> PeerReply { ... });
//   Humo_Protocol channel(&log, &clock);
//   channel.DSOpen(peer.port(), 9600);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "memory_line.h"
#include "peer_framing.h"
#include "virtual_clock.h"

// What the peer does about one unit.
struct PeerReply {
  PeerReply() = default;
  PeerReply(std::string text) : text(std::move(text)) {}  // NOLINT: replies are written as plain strings
  PeerReply(const char* text) : text(text) {}             // NOLINT
  std::string text;      // sent back; empty: silence
  uint32_t delayMs = 0;  // how long after the unit the text arrives
  int switchToRate = 0;  // the rate the peer moves to after answering; 0: stays
  bool hangUp = false;   // pulls the cable instead: the host's reads and writes fail from then on
};

// One unit as it arrived, with the host's rate at that moment.
struct HeardUnit {
  std::string text;
  int baud;
};

class ScriptedPeer : public MemoryPeer {
 public:
  // Gets each unit as it arrived ("get -ver\r", "+++", a lone "\r", "?I!",
  // the loader's "g.0095").
  using Responder = std::function<PeerReply(const std::string& unit)>;

  // The peer starts at 9600 baud; without a responder it stays silent.
  // While the host's rate differs from the peer's, it neither hears nor
  // answers (each unit is recorded as "<garbled>"), except with loader
  // framing: the loader follows any rate the host sets.
  explicit ScriptedPeer(VirtualClock& clock, Responder responder = {}, PeerFraming framing = PeerFraming::Lines);
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  // The name the host opens ("memory:scripted-<n>").
  const std::string& port() const { return port_.portName(); }
  // Every unit heard so far, in order; with the rate each arrived at.
  std::vector<std::string> commands() const;
  const std::vector<HeardUnit>& units() const { return units_; }
  // How often `unit` was heard.
  size_t count(const std::string& unit) const;
  int rate() const { return rate_; }

  // Answers with `responder` from now on.
  void setResponder(Responder responder) { responder_ = std::move(responder); }
  // A fresh instrument on the same line: `responder` from now on, at 9600
  // baud, nothing heard yet.
  void restart(Responder responder);

  // The port's far end: the peer acts only on what the host writes, and its
  // answers arrive when the port is told.
  void Receive(MemoryPort& port, const std::string& bytes, uint64_t nowMs) override;

 private:
  void answer(MemoryPort& port, const std::string& unit, uint64_t nowMs);

  Responder responder_;
  const PeerFraming framing_;
  int rate_ = 9600;
  std::string pending_;
  std::vector<HeardUnit> units_;
  MemoryPort port_;
};
