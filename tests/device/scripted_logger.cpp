/*
 * Plays a logger by answering each command from stored options, unless a test has scripted a reply
 * for it. All copies of a responder work on one shared State, so options and replies may be
 * changed after the responder was handed out. The mutex in State guards both maps on each access.
 */
#include "scripted_logger.h"

namespace {

std::string Reply(const std::string& text) { return "\r" + text + "\r>"; }

}  // namespace

ScriptedLogger::ScriptedLogger(std::string versionLine) : state_(std::make_shared<State>()) {
  state_->versionLine = std::move(versionLine);
}

void ScriptedLogger::Hold(const std::string& option, const std::string& value) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->values[option] = value;
}

std::string ScriptedLogger::Value(const std::string& option) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->values.find(option);
  return it == state_->values.end() ? std::string() : it->second;
}

void ScriptedLogger::Answer(const std::string& command, PeerReply reply, int times) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->scripted[command] = Scripted{std::move(reply), times};
}

ScriptedInstrument::Responder ScriptedLogger::Responder() const {
  std::shared_ptr<State> state = state_;
  // The lambda owns a share of the state, so it stays usable after the ScriptedLogger is gone.
  return [state](const std::string& command) { return Respond(*state, command); };
}

PeerReply ScriptedLogger::Respond(State& state, const std::string& command) {
  std::lock_guard<std::mutex> lock(state.mutex);
  auto scripted = state.scripted.find(command);
  // Scripted replies win over everything, even "get -ver". A count that has reached 0 leaves its
  // entry in place but lets the stored option answer again; a negative count is not decremented.
  if (scripted != state.scripted.end() && scripted->second.times != 0) {
    if (scripted->second.times > 0) --scripted->second.times;
    return scripted->second.reply;
  }
  if (command.empty() || command.back() != '\r') return Reply("ERROR");
  const std::string line = command.substr(0, command.size() - 1);
  if (line == "get -ver") return Reply(state.versionLine);
  const bool get = line.compare(0, 4, "get ") == 0;
  const bool set = line.compare(0, 4, "set ") == 0;
  if (!get && !set) return Reply("ERROR");
  const std::string rest = line.substr(4);
  const size_t blank = rest.find(' ');
  // Without a blank, find gives npos and substr takes the whole rest. "set -site North field"
  // splits at the first blank only, storing "North field".
  const std::string option = rest.substr(0, blank);
  auto held = state.values.find(option);
  if (held == state.values.end()) return Reply("Unsupported");
  if (get) return blank == std::string::npos ? Reply(held->second) : Reply("ERROR");
  held->second = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
  return Reply("OK");
}
