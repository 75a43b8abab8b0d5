/*
 * Plays the instrument from a background thread that reads the master side, cuts the bytes into
 * units, records each one and sends back the script's answer. One mutex guards the script and the
 * recorded units, so a test can read or replace them while the thread runs.
 */
#include "scripted_peer.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

int baudOf(int fd) {
  struct termios tio {};
  if (tcgetattr(fd, &tio) != 0) return 0;
  switch (cfgetospeed(&tio)) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return -1;
  }
}

}  // namespace

// The thread is the last member declared, so the terminal, mutex and script exist before run()
// uses them.
ScriptedPeer::ScriptedPeer(Script script) : script_(std::move(script)), thread_([this] { run(); }) {}

ScriptedPeer::~ScriptedPeer() {
  // The loop sees this flag after its current poll or sleep; joining here keeps the members alive
  // until the thread has ended.
  stop_ = true;
  thread_.join();
}

std::vector<ScriptedPeer::Unit> ScriptedPeer::units() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return units_;
}

std::vector<std::string> ScriptedPeer::texts() const {
  std::vector<std::string> out;
  for (const Unit& u : units()) out.push_back(u.text);
  return out;
}

void ScriptedPeer::setScript(Script script) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_ = std::move(script);
}

void ScriptedPeer::run() {
  std::string pending;
  while (!stop_) {
    struct pollfd p {pty_.master(), POLLIN, 0};
    // The 20 ms timeout lets the loop look at stop_ even when the host sends nothing.
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
      // No slave holds the port (POLLHUP): look again shortly.
      if (p.revents & POLLHUP) usleep(10000);
      continue;
    }
    char buffer[1024];
    ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
    if (n <= 0) {
      usleep(10000);
      continue;
    }
    pending.append(buffer, static_cast<size_t>(n));
    for (;;) {
      std::string unit;
      // A connect request has no CR, so it is taken at once, but only at the start of a unit; a
      // 'P' further inside a line stays part of it.
      if (!pending.empty() && pending[0] == 'P') {
        unit = "P";
        pending.erase(0, 1);
      } else {
        size_t cr = pending.find('\r');
        // An unfinished line stays in pending until later reads bring its CR.
        if (cr == std::string::npos) break;
        unit = pending.substr(0, cr);
        pending.erase(0, cr + 1);
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        units_.push_back({unit, baudOf(pty_.master())});
        // The unit is recorded before its answer goes out, so a host that has the answer finds it
        // in units(). The script runs under the lock and must not call units(), texts() or
        // setScript(), which would deadlock.
        answer = script_ ? script_(unit) : "";
      }
      if (!answer.empty()) pty_.send(answer);
    }
  }
}

std::string WorkingLoaderAnswer(const std::string& unit) {
  if (unit.rfind("boot ", 0) == 0) return "boot\r\nOK\r\n";
  if (unit.empty()) return "$";
  if (unit == "P") return "#";
  if (unit.rfind("g.", 0) == 0) return "+123+\r";
  if (unit[0] == 'V') return "+";
  return "+\r";
}
