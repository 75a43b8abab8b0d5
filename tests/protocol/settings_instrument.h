// An instrument that keeps one value per option, for the settings capture
// suites: "get <option>" answers the held value, "set <option> <value>"
// stores the value and answers "OK". An option it does not hold is refused
// with "ERROR". A test may instead script the answer to one exact command.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "channel_fixture.h"
#include "scripted_instrument.h"

class SettingsInstrument {
 public:
  explicit SettingsInstrument(std::string versionLine) : state_(std::make_shared<State>()) {
    state_->versionLine = std::move(versionLine);
  }

  // Holds `value` under `option` ("-sn", "-cal 0").
  void Hold(const std::string& option, const std::string& value) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->values[option] = value;
  }
  void Forget(const std::string& option) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->values.erase(option);
  }
  std::string Value(const std::string& option) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto it = state_->values.find(option);
    return it == state_->values.end() ? std::string("<none>") : it->second;
  }
  // Answers `command` (as heard, with its "\r") with `reply`; an empty reply
  // is silence.
  void Answer(const std::string& command, PeerReply reply) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->scripted[command] = std::move(reply);
  }
  // Hangs up the line when `command` arrives.
  void HangUpOn(const std::string& command, PtyPair& pty) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->hangUpOn = command;
    state_->pty = &pty;
  }

  ScriptedInstrument::Responder Responder() const {
    std::shared_ptr<State> state = state_;
    return [state](const std::string& command) { return Respond(*state, command); };
  }

 private:
  struct State {
    std::mutex mutex;
    std::string versionLine;
    std::map<std::string, std::string> values;
    std::map<std::string, PeerReply> scripted;
    std::string hangUpOn;
    PtyPair* pty = nullptr;
  };

  static PeerReply Respond(State& state, const std::string& command) {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (command == state.hangUpOn) {
      state.pty->hangUp();
      return PeerReply();
    }
    auto scripted = state.scripted.find(command);
    if (scripted != state.scripted.end()) return scripted->second;
    if (command.empty() || command.back() != '\r') return Prompted("ERROR");
    const std::string line = command.substr(0, command.size() - 1);
    if (line == "get -ver") return Prompted(state.versionLine);
    if (line.rfind("get ", 0) == 0) {
      auto held = state.values.find(line.substr(4));
      return held == state.values.end() ? Prompted("ERROR") : Prompted(held->second);
    }
    if (line.rfind("set ", 0) == 0) {
      // The longest held option the line starts with, followed by a blank.
      const std::string rest = line.substr(4);
      std::string option;
      for (const auto& [held, value] : state.values) {
        if (rest.rfind(held + " ", 0) == 0 && held.size() > option.size()) option = held;
      }
      if (option.empty()) return Prompted("ERROR");
      state.values[option] = rest.substr(option.size() + 1);
      return Prompted("OK");
    }
    return Prompted("ERROR");
  }

  std::shared_ptr<State> state_;
};

// A HandRead holding `calibrationEntries` entries of its calibration list.
inline SettingsInstrument HandRead(int calibrationEntries) {
  SettingsInstrument hr("HR 1.38");
  hr.Hold("-sn", "HR-0042");
  hr.Hold("-contr", "40");
  hr.Hold("-units", "kPa");
  hr.Hold("-i", "FIELD1");
  hr.Hold("-adc15", "1.5 2.5");
  hr.Hold("-adc30", "3.0 4.0");
  const char* entries[] = {"0 1.00 0.00", "1 0.98 0.10", "2 0.97 0.20"};
  for (int i = 0; i < calibrationEntries && i < 3; ++i) hr.Hold("-cal " + std::to_string(i), entries[i]);
  return hr;
}
