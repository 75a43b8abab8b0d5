#include "firmware_shell.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

namespace {

FirmwareReply Reply(const std::string& text) { return FirmwareReply{"\r" + text + "\r>"}; }
FirmwareReply Ok() { return Reply("OK"); }
FirmwareReply Error() { return Reply("ERROR"); }
FirmwareReply Unsupported() { return Reply("Unsupported"); }

// Seconds from 1970 to 2000.
constexpr uint64_t kEpoch2000 = 946684800;

// The instrument's own numbering of line speeds for "set -baud".
constexpr uint32_t kBaudByCode[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

// Splits off the first blank-separated word of `text`; `rest` receives what
// follows the single blank after it.
std::string FirstWord(const std::string& text, std::string* rest) {
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) {
    rest->clear();
    return text;
  }
  *rest = text.substr(blank + 1);
  return text.substr(0, blank);
}

// A whole decimal number (optional sign) that fits a long.
bool ParseNumber(const std::string& text, long* value) {
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0' && !std::isspace(static_cast<unsigned char>(text[0]));
}

}  // namespace

FirmwareShell::FirmwareShell(const InstrumentProfile& profile, const SimOptions& options, const FlashModel& flash)
    : profile_(profile), options_(options), flash_(flash) {
  for (const SettingDefinition& def : profile_.settings) {
    Setting setting{&def, def.initial};
    setting.values.resize(def.kind == SettingKind::TextList ? def.listSize : 1);
    settings_.push_back(setting);
  }
  clockBase_ = static_cast<uint64_t>(std::time(nullptr)) - kEpoch2000;
}

void FirmwareShell::ResetSettings() {
  for (Setting& setting : settings_) {
    setting.values = setting.definition->factory;
    setting.values.resize(setting.definition->kind == SettingKind::TextList ? setting.definition->listSize : 1);
  }
}

std::string FirmwareShell::TranscriptText(const std::string& line) {
  std::string rest;
  const std::string verb = FirstWord(line, &rest);
  if ((verb == "login" || verb == "boot") && !rest.empty()) return verb + " ****";
  return line;
}

FirmwareShell::Setting* FirmwareShell::Find(const std::string& option) {
  for (Setting& setting : settings_) {
    if (setting.definition->option == option) return &setting;
  }
  return nullptr;
}

FirmwareReply FirmwareShell::Execute(const std::string& line, uint64_t nowMs) {
  if (line.empty()) return FirmwareReply{"\r>"};
  std::string rest;
  const std::string verb = FirstWord(line, &rest);
  if (verb == "get") {
    std::string value;
    const std::string option = FirstWord(rest, &value);
    return Get(option, value, nowMs);
  }
  if (verb == "set") {
    std::string value;
    const std::string option = FirstWord(rest, &value);
    return Set(option, value, nowMs);
  }
  if (verb == "boot") return Boot(rest);
  if (verb == "post") {
    if (!rest.empty() && rest != "-init") return Unsupported();
    return Reply(flash_.ImageComplete() ? "Code Good!" : "Code Corrupt!");
  }
  if (verb == "yes") {
    ++dataErases_;
    return Ok();
  }
  if (verb == "login") return Login(rest);
  if (verb == "logout") {
    loggedIn_ = false;
    return Ok();
  }
  return Error();
}

FirmwareReply FirmwareShell::Get(const std::string& option, const std::string& rest, uint64_t nowMs) {
  if (option == "-ver") return Reply(flash_.MarkerVersion());
  if (option == "-hver") return Reply(std::string(1, options_.faults.hardwareRevision));
  if (option == "-batt") return Reply(std::to_string(options_.faults.batteryPercent));
  if (option == "-sec") return Reply(std::to_string(Clock(nowMs)));
  Setting* setting = Find(option);
  if (!setting) return Unsupported();
  if (setting->definition->kind != SettingKind::TextList) {
    if (!rest.empty()) return Error();
    return Reply(setting->values[0]);
  }
  long index = 0;
  if (!ParseNumber(rest, &index) || index < 0 || static_cast<size_t>(index) >= setting->values.size()) return Error();
  return Reply(setting->values[static_cast<size_t>(index)]);
}

FirmwareReply FirmwareShell::Set(const std::string& option, const std::string& rest, uint64_t nowMs) {
  if (option == "-baud") {
    long code = 0;
    if (!ParseNumber(rest, &code) || code < 0 || code >= static_cast<long>(std::size(kBaudByCode))) return Error();
    FirmwareReply reply = Ok();
    reply.action = FirmwareReply::Action::ChangeBaud;
    reply.baud = kBaudByCode[code];
    return reply;
  }
  if (option == "-sec") {
    long seconds = 0;
    if (!ParseNumber(rest, &seconds) || seconds < 0) return Error();
    clockBase_ = static_cast<uint64_t>(seconds);
    clockSetMs_ = nowMs;
    return Ok();
  }
  Setting* setting = Find(option);
  if (!setting) return Unsupported();
  const SettingDefinition& def = *setting->definition;
  size_t index = 0;
  std::string value = rest;
  if (def.kind == SettingKind::TextList) {
    std::string text;
    long number = 0;
    if (!ParseNumber(FirstWord(rest, &text), &number) || number < 0 || static_cast<size_t>(number) >= def.listSize) {
      return Error();
    }
    index = static_cast<size_t>(number);
    value = text;
  }
  if (value.empty() || value.size() > def.maxLength) return Error();
  if (def.singleWord && value.find(' ') != std::string::npos) return Error();
  long number = 0;
  if (def.kind == SettingKind::Number) {
    if (!ParseNumber(value, &number)) return Error();
    value = std::to_string(number);
  }
  setting->values[index] = value;
  return Ok();
}

FirmwareReply FirmwareShell::Boot(const std::string& word) {
  if (options_.faults.noLoader) return Reply("OrvaBSL MISSING");
  if (word != options_.guardWord) return Error();
  FirmwareReply reply{"\rOK\r"};
  reply.action = FirmwareReply::Action::StartLoader;
  return reply;
}

FirmwareReply FirmwareShell::Login(const std::string& code) {
  const std::string given = !code.empty() && code[0] == '*' ? code.substr(1) : code;
  if (given.empty() || given != options_.accessCode) return Error();
  loggedIn_ = true;
  return Ok();
}
