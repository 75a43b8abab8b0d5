// The settings a scripted instrument keeps, answering as its firmware does
// ("\r<text>\r>"): "get -ver" gives the version line, "get <option>" the held
// value, "set <option> <value>" stores the value and confirms with "OK". An
// option it does not hold answers "Unsupported"; a "get" with a value after
// its option, or any other command, "ERROR". Options may hold a blank
// ("-cal 0"): a "set" takes the longest held option its line starts with.
// A test may script the answer to one exact command, for a number of times.
//
//   OptionStore logger("TL30 2.05");
//   logger.Hold("-site", "North field");
//   ScriptedPeer peer(clock, logger.Responder());
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "scripted_peer.h"

class OptionStore {
 public:
  explicit OptionStore(std::string versionLine);

  // Holds `value` under `option` ("-site", "-cal 0").
  void Hold(const std::string& option, const std::string& value);
  void Forget(const std::string& option);
  // The held value; none when the option is not held.
  std::optional<std::string> Value(const std::string& option) const;
  // Answers `command` (as heard, "get -site\r") with `reply` the next `times`
  // times (forever when negative).
  void Answer(const std::string& command, PeerReply reply, int times = -1);

  // A peer's responder; copies of this store share its settings.
  ScriptedPeer::Responder Responder() const;

 private:
  struct Scripted {
    PeerReply reply;
    int times;
  };
  struct State {
    std::string versionLine;
    std::map<std::string, std::string> values;
    std::map<std::string, Scripted> scripted;
  };
  static PeerReply Respond(State& state, const std::string& command);

  std::shared_ptr<State> state_;
};
