#include "sdi12_sensor.h"

namespace {

constexpr const char* kVendor = "ORVALIS ";  // eight characters
constexpr const char* kSdiVersion = "13";

// The six-character model field of the identification, by sensor type.
const char* ModelOf(char type) {
  switch (type) {
    case 'z': return "K4A   ";
    case 'x': return "K4B   ";
    case 'y': return "WPT1  ";
    case 't': return "HDX   ";
    case 'u': return "DRN2  ";
    default: return "HUMOXE";
  }
}

// A text the sensor takes: not empty, printable, at most 200 characters.
bool Storable(const std::string& text) {
  if (text.empty() || text.size() > 200) return false;
  for (char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

SimSdi12Sensor::SimSdi12Sensor(const SimSensorOptions& options) : options_(options) {
  state_.type = options.type;
  state_.version = options.version;
  state_.x4 = options.x4;
  state_.xa = options.xa;
  state_.serialNumber = options.serialNumber;
}

std::string SimSdi12Sensor::Line(const std::string& text) const {
  return std::string(1, state_.address) + text + "\r\n";
}

std::string SimSdi12Sensor::Answer(const std::string& command) {
  if (options_.busSilent || command.size() < 2 || command.back() != '!') return "";
  const char to = command[0];
  const std::string body = command.substr(1, command.size() - 2);
  // The bus answers the address query even when the sensor itself is mute.
  if (to == '?' && body.empty()) return options_.silent ? "0\r\n" : Line("");
  if (options_.silent || (to != '?' && to != state_.address)) return "";

  if (body.empty()) return Line("");
  if (body == "I") return Line(std::string(kSdiVersion) + kVendor + ModelOf(state_.type) + state_.version);
  if (body.size() == 2 && body[0] == 'A') {
    if (to == '?') return "";  // an address change names the sensor
    state_.address = body[1];
    return Line("");
  }
  if (body == "X8") return Line(std::string(1, state_.type));
  if (body == "X4") return Line(" " + state_.x4);
  if (body == "X#") return Line(state_.serialNumber.empty() ? "" : " " + state_.serialNumber);
  if (body == "Xa") {
    if (!HasSecondCalibration() || options_.noXa) return "";
    return Line(state_.xa.empty() ? "" : " " + state_.xa);
  }

  // Writes: "X5<text>", "Xb<text>", "X#<text>". Anything else goes unanswered.
  if (body.size() < 2) return "";
  const std::string what = body.substr(0, 2);
  const std::string text = body.substr(2);
  std::string* field = nullptr;
  if (what == "X5") field = &state_.x4;
  if (what == "Xb" && HasSecondCalibration()) field = &state_.xa;
  if (what == "X#") field = &state_.serialNumber;
  if (!field) return "";
  if (!Storable(text)) return Line("ERROR");
  *field = text;
  return Line("OK");
}
