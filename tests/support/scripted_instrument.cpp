#include "scripted_instrument.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

int rateOf(speed_t speed) {
  switch (speed) {
    case B1200: return 1200;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    default: return 0;
  }
}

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

// Splits SDI-12 traffic: each '|' on its own, otherwise everything up to and
// including the next '!'.
std::vector<std::string> splitSdi12(std::string* pending) {
  std::vector<std::string> out;
  std::string& in = *pending;
  size_t pos = 0;
  while (pos < in.size()) {
    if (in[pos] == '|') {
      out.push_back("|");
      ++pos;
      continue;
    }
    size_t end = in.find('!', pos);
    if (end == std::string::npos) break;
    out.push_back(in.substr(pos, end + 1 - pos));
    pos = end + 1;
  }
  in.erase(0, pos);
  return out;
}

}  // namespace

ScriptedInstrument::ScriptedInstrument(PtyPair& pty, Responder responder, PeerFraming framing)
    : pty_(pty), responder_(std::move(responder)), framing_(framing), thread_([this] { run(); }) {}

ScriptedInstrument::~ScriptedInstrument() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> ScriptedInstrument::commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

size_t ScriptedInstrument::count(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const std::string& c : commands_) n += c == command;
  return n;
}

int ScriptedInstrument::hostRate() const {
  struct termios tio {};
  if (tcgetattr(pty_.master(), &tio) != 0) return 0;
  return rateOf(cfgetospeed(&tio));
}

void ScriptedInstrument::handle(const std::string& command) {
  if (hostRate() != rate_) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back("<garbled>");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(command);
  }
  PeerReply reply = responder_(command);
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
    auto commands = framing_ == PeerFraming::Sdi12 ? splitSdi12(&pending) : splitCommands(&pending);
    for (const std::string& command : commands) handle(command);
  }
}
