/*
 * Answers commands from a shared state: a scripted reply for the exact command comes first, then
 * the version line, then get and set on the held options. The responder and the store work on the
 * same state, so a test sees what a set command stored and can change values between commands.
 */
#include "option_store.h"

#include "firmware_answer.h"

OptionStore::OptionStore(std::string versionLine) : state_(std::make_shared<State>()) {
  state_->versionLine = std::move(versionLine);
}

void OptionStore::Hold(const std::string& option, const std::string& value) { state_->values[option] = value; }

void OptionStore::Forget(const std::string& option) { state_->values.erase(option); }

std::optional<std::string> OptionStore::Value(const std::string& option) const {
  auto it = state_->values.find(option);
  if (it == state_->values.end()) return std::nullopt;
  return it->second;
}

void OptionStore::Answer(const std::string& command, PeerReply reply, int times) {
  state_->scripted[command] = Scripted{std::move(reply), times};
}

ScriptedPeer::Responder OptionStore::Responder() const {
  // Capturing the pointer rather than `this` keeps the state alive after the store is gone.
  std::shared_ptr<State> state = state_;
  return [state](const std::string& command) { return Respond(*state, command); };
}

PeerReply OptionStore::Respond(State& state, const std::string& command) {
  auto scripted = state.scripted.find(command);
  // A used-up script (0 left) falls through to the ordinary answers; a negative count is never
  // lowered.
  if (scripted != state.scripted.end() && scripted->second.times != 0) {
    if (scripted->second.times > 0) --scripted->second.times;
    return scripted->second.reply;
  }
  if (command.empty() || command.back() != '\r') return Prompted("ERROR");
  const std::string line = command.substr(0, command.size() - 1);
  if (line == "get -ver") return Prompted(state.versionLine);
  const bool get = line.rfind("get ", 0) == 0;
  const bool set = line.rfind("set ", 0) == 0;
  if (!get && !set) return Prompted("ERROR");
  // The longest held option the rest of the line is, or starts with before a blank.
  const std::string rest = line.substr(4);
  auto held = state.values.end();
  for (auto it = state.values.begin(); it != state.values.end(); ++it) {
    const std::string& option = it->first;
    // The added blank keeps "-site" from matching "-sitename".
    const bool names = rest == option || rest.rfind(option + " ", 0) == 0;
    if (names && (held == state.values.end() || option.size() > held->first.size())) held = it;
  }
  if (held == state.values.end()) return Prompted("Unsupported");
  // With "-cal" and "-cal 0" held, "set -cal 0 1.5" picks "-cal 0" and stores "1.5".
  const bool valueGiven = rest.size() > held->first.size();
  if (get) return valueGiven ? Prompted("ERROR") : Prompted(held->second);
  held->second = valueGiven ? rest.substr(held->first.size() + 1) : std::string();
  return Prompted("OK");
}
