// A scripted instrument for the suites of the channel, the SDI-12 object, the
// protocol session and the loader host: it plays the peer on the master side
// of a pseudo-terminal, on its own thread, answering each command the host
// writes with what a test's responder returns.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"

// What the peer sends back, and the rate it moves to after sending it.
struct PeerReply {
  PeerReply() = default;
  PeerReply(std::string text) : text(std::move(text)) {}  // NOLINT: replies are written as plain strings
  PeerReply(const char* text) : text(text) {}             // NOLINT
  std::string text;      // empty: silence
  int switchToRate = 0;  // 0: stay
};

// How the bytes that arrive are cut into commands: instrument command lines
// (each up to its carriage return), SDI-12 traffic for a comm device (each
// '|' on its own, each command up to its '!'), or loader traffic (each line
// without its carriage return, the connect request "P" on its own; the peer
// follows any rate the host sets, since the loader runs at its own).
enum class PeerFraming { Lines, Sdi12, Loader };

// One command as it arrived, with the line's rate at that moment.
struct HeardUnit {
  std::string text;
  int baud;
};

class ScriptedInstrument {
 public:
  // Gets each command as it arrived ("get -ver\r", "+++", or a lone "\r").
  using Responder = std::function<PeerReply(const std::string& command)>;

  // The peer starts at 9600 baud. While the host's rate differs from the
  // peer's, it neither hears nor answers commands (they are recorded as
  // "<garbled>").
  ScriptedInstrument(PtyPair& pty, Responder responder, PeerFraming framing = PeerFraming::Lines);
  // The same on a pseudo-terminal of its own (see port()).
  explicit ScriptedInstrument(Responder responder, PeerFraming framing = PeerFraming::Lines);
  ~ScriptedInstrument();
  ScriptedInstrument(const ScriptedInstrument&) = delete;
  ScriptedInstrument& operator=(const ScriptedInstrument&) = delete;

  // The name the host opens.
  const std::string& port() const { return pty_.slavePath(); }
  // Every command heard so far, in order.
  std::vector<std::string> commands() const;
  // The same with the rate each arrived at.
  std::vector<HeardUnit> units() const;
  // Replaces the responder between operations.
  void setResponder(Responder responder);
  // How often `command` was heard.
  size_t count(const std::string& command) const;
  int rate() const { return rate_.load(); }

 private:
  void run();
  void handle(const std::string& command);

  std::unique_ptr<PtyPair> ownPty_;
  PtyPair& pty_;
  Responder responder_;
  PeerFraming framing_;
  std::atomic<bool> stop_{false};
  std::atomic<int> rate_{9600};
  mutable std::mutex mutex_;
  std::vector<HeardUnit> units_;
  std::thread thread_;
};
