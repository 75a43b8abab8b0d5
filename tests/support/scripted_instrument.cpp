#include "scripted_instrument.h"

#include <poll.h>
#include <unistd.h>

#include "line_speed.h"

namespace {

// Splits what arrived into commands: "+++" on its own, a carriage return
// that another one follows (or that ends the input) on its own, otherwise
// everything up to and including the next carriage return.
std::vector<std::string> splitCommands(std::string* pending) {
  std::vector<std::string> out;
  std::string& in = *pending;
  size_t pos = 0;
  while (pos < in.size()) {
    if (in.compare(pos, 3, "+++") == 0) {
      out.push_back("+++");
      pos += 3;
      continue;
    }
    if (in[pos] == '\r' && (pos + 1 == in.size() || in[pos + 1] == '\r')) {
      out.push_back("\r");
      ++pos;
      continue;
    }
    size_t end = in.find('\r', pos + 1);
    if (end == std::string::npos) break;  // the rest of a command is still on its way
    out.push_back(in.substr(pos, end + 1 - pos));
    pos = end + 1;
  }
  in.erase(0, pos);
  return out;
}

// Splits traffic where one character is a unit on its own (`alone`) and
// every other unit runs up to `end`, which it keeps or drops.
std::vector<std::string> splitUnits(std::string* pending, char alone, char end, bool keepEnd) {
  std::vector<std::string> out;
  std::string& in = *pending;
  size_t pos = 0;
  while (pos < in.size()) {
    if (in[pos] == alone) {
      out.push_back(std::string(1, alone));
      ++pos;
      continue;
    }
    size_t stop = in.find(end, pos);
    if (stop == std::string::npos) break;
    out.push_back(in.substr(pos, stop - pos + (keepEnd ? 1 : 0)));
    pos = stop + 1;
  }
  in.erase(0, pos);
  return out;
}

std::vector<std::string> split(PeerFraming framing, std::string* pending) {
  switch (framing) {
    // SDI-12 for a comm device: each '|' on its own, each command up to and
    // including its '!'.
    case PeerFraming::Sdi12: return splitUnits(pending, '|', '!', true);
    // The loader: the connect request "P" on its own, each line up to its
    // carriage return, which is dropped.
    case PeerFraming::Loader: return splitUnits(pending, 'P', '\r', false);
    case PeerFraming::Lines: break;
  }
  return splitCommands(pending);
}

}  // namespace

ScriptedInstrument::ScriptedInstrument(PtyPair& pty, Responder responder, PeerFraming framing)
    : pty_(pty), responder_(std::move(responder)), framing_(framing), thread_([this] { run(); }) {}

ScriptedInstrument::ScriptedInstrument(Responder responder, PeerFraming framing)
    : ownPty_(std::make_unique<PtyPair>()),
      pty_(*ownPty_),
      responder_(std::move(responder)),
      framing_(framing),
      thread_([this] { run(); }) {}

ScriptedInstrument::~ScriptedInstrument() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> ScriptedInstrument::commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const HeardUnit& unit : units_) out.push_back(unit.text);
  return out;
}

std::vector<HeardUnit> ScriptedInstrument::units() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return units_;
}

size_t ScriptedInstrument::count(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const HeardUnit& unit : units_) n += unit.text == command;
  return n;
}

void ScriptedInstrument::setResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

void ScriptedInstrument::handle(const std::string& command) {
  const int hostRate = LineRate(pty_.master());
  Responder responder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (framing_ != PeerFraming::Loader && hostRate != rate_) {
      units_.push_back({"<garbled>", hostRate});
      return;
    }
    units_.push_back({command, hostRate});
    responder = responder_;  // called unlocked: a responder may look at what was heard
  }
  PeerReply reply = responder(command);
  if (!reply.text.empty()) pty_.send(reply.text);
  if (reply.switchToRate) rate_ = reply.switchToRate;
}

void ScriptedInstrument::run() {
  std::string pending;
  while (!stop_) {
    struct pollfd p {pty_.master(), POLLIN, 0};
    if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) {
      // POLLHUP without data: no slave has the port open right now.
      if (p.revents & POLLHUP) usleep(5000);
      continue;
    }
    char buffer[4096];
    ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
    if (n <= 0) {
      usleep(5000);
      continue;
    }
    pending.append(buffer, static_cast<size_t>(n));
    auto commands = split(framing_, &pending);
    for (const std::string& command : commands) handle(command);
  }
}
