// A scripted logger for the settings suites: an instrument that keeps its
// settings. "get -ver" answers the version line; "get -<option>" answers the
// stored value as "\r<value>\r>"; "set -<option> <value>" stores the value
// and answers "\rOK\r>"; an option it does not hold answers "Unsupported".
// A test may replace the answer to one command for a number of times.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "scripted_instrument.h"

class ScriptedLogger {
 public:
  explicit ScriptedLogger(std::string versionLine);

  // Gives the logger the option ("-site") with this value.
  void Hold(const std::string& option, const std::string& value);
  // The stored value of an option; empty when it is not held.
  std::string Value(const std::string& option) const;
  // Answers `command` (as heard, "get -site\r") with `reply` the next `times`
  // times (forever when times is negative); an empty reply is silence.
  void Answer(const std::string& command, PeerReply reply, int times = -1);

  // The peer's responder; it shares this logger's state.
  ScriptedInstrument::Responder Responder() const;

 private:
  struct Scripted {
    PeerReply reply;
    int times;
  };
  struct State {
    std::mutex mutex;
    std::string versionLine;
    std::map<std::string, std::string> values;
    std::map<std::string, Scripted> scripted;
  };
  static PeerReply Respond(State& state, const std::string& command);

  std::shared_ptr<State> state_;
};
