/*
 * Keeps the state of a radio module and of the instruments behind it, and works out the answer to
 * each line. The caller chooses the path: AtCommand in command mode, AirLine otherwise, since
 * neither looks at the mode itself. Login and wake state carry over from one line to the next.
 */
#include "sim_radio_module.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// A hexadecimal value of at most 8 digits and nothing else.
bool ParseHex(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 8) return false;
  for (char c : text) {
    // strtoul alone would also take blanks, a sign or a "0x" prefix.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  return true;
}

// "ATHP" reads, "ATHP<hex>" sets one parameter of the module.
std::string Parameter(const std::string& argument, uint32_t* value) {
  if (argument.empty()) return Hex(*value) + "\r";
  uint32_t parsed = 0;
  // Parsed into a local first, so a bad argument leaves the parameter as it was.
  if (!ParseHex(argument, &parsed)) return "ERROR\r";
  *value = parsed;
  return "OK\r";
}

}  // namespace

SimRadioModule::SimRadioModule(const SimRadio& options)
    : options_(options),
      channel_(options.channel),
      subChannel_(options.subChannel),
      savedChannel_(options.channel),
      savedSubChannel_(options.subChannel),
      awake_(!options.asleep) {}

std::string SimRadioModule::EnterCommandMode() {
  commandMode_ = true;
  return "OK\r";
}

std::string SimRadioModule::AtCommand(const std::string& line) {
  if (line.rfind("ATHP", 0) == 0) return Parameter(line.substr(4), &channel_);
  if (line.rfind("ATDT", 0) == 0) return Parameter(line.substr(4), &subChannel_);
  if (line == "ATVR") return options_.version + "\r";
  if (line == "ATWR") {
    // Only ATWR copies the working values to the saved ones; leaving with ATCN saves nothing.
    savedChannel_ = channel_;
    savedSubChannel_ = subChannel_;
    return "OK\r";
  }
  if (line == "ATCN") {
    commandMode_ = false;
    return "OK\r";
  }
  return "ERROR\r";
}

bool SimRadioModule::AirLine(const std::string& line, std::string* answer) {
  answer->clear();
  if (!loggedIn_.empty()) {
    // Anything but an exact "logout" goes to the firmware, empty lines included.
    if (line != "logout") return false;
    // The instrument leaves without a word and sleeps until the next wake.
    loggedIn_.clear();
    awake_ = false;
    returns_ = 0;
    return true;
  }
  if (line.empty()) {
    // The 800th empty line in a row wakes the instruments; any other line restarts the count.
    if (++returns_ >= kWakeReturns) awake_ = true;
    return true;
  }
  returns_ = 0;
  // The line is used up without an answer, so it does not reach the firmware.
  if (!awake_ || options_.names.empty()) return true;
  if (line == "query") {
    *answer = options_.names.front() + "\r";
  } else if (line.rfind("login ", 0) == 0) {
    // An unknown name leaves the answer empty and nobody logged in.
    const std::string name = line.substr(6);
    for (const std::string& known : options_.names) {
      if (known == name) {
        loggedIn_ = name;
        *answer = "\rOK\r>";
      }
    }
  }
  return true;
}

SimRadioState SimRadioModule::State() const {
  SimRadioState s;
  s.present = true;
  s.commandMode = commandMode_;
  s.channel = channel_;
  s.subChannel = subChannel_;
  s.savedChannel = savedChannel_;
  s.savedSubChannel = savedSubChannel_;
  s.awake = awake_;
  s.loggedIn = loggedIn_;
  return s;
}
