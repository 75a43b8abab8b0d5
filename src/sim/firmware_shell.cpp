/*
 * Answers command lines the way the instrument's running firmware does. Execute splits a line into
 * verb, option and value, applies the login rule and passes the work to Get, Set, Boot, Login and
 * the smaller handlers. They return a FirmwareReply holding the text and, for a speed change or a
 * loader start, an action left to the caller. The firmware version is read from the marker in
 * flash, so the settings that exist follow the flash content. The transcript functions only mask
 * secrets in what is shown; they do not affect execution.
 */
#include "firmware_shell.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sim_base64.h"

namespace {

// The text stands between carriage returns and is followed by the '>' prompt, which shows that the
// shell is ready again.
FirmwareReply Reply(const std::string& text) { return FirmwareReply{"\r" + text + "\r>"}; }
FirmwareReply Ok() { return Reply("OK"); }
FirmwareReply Error() { return Reply("ERROR"); }
FirmwareReply Unsupported() { return Reply("Unsupported"); }

// Seconds from 1970 to 2000.
constexpr uint64_t kEpoch2000 = 946684800;

// The options a logger reads and sets its radio with.
bool RadioOption(const std::string& option) { return option == "-rch" || option == "-rsch" || option == "-rver"; }

// The instrument's own numbering of line speeds for "set -baud".
constexpr uint32_t kBaudByCode[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

// Splits off the first blank-separated word of `text`; `rest` receives what
// follows the single blank after it.
std::string FirstWord(const std::string& text, std::string* rest) {
  // Only one blank is consumed: "get  -ver" with two blanks leaves " -ver", whose first word is
  // empty. `rest` must not be the same string as `text`, because `text` is read again after `rest`
  // is written.
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) {
    rest->clear();
    return text;
  }
  *rest = text.substr(blank + 1);
  return text.substr(0, blank);
}

// Settings whose values are secrets: never shown in the transcript or the state.
constexpr const char* kSecretOptions[] = {"-passwd", "-authkey", "-teakey"};

constexpr uint64_t kSecondsPerDay = 86400;

// A whole decimal number (optional sign) that fits a long.
bool ParseNumber(const std::string& text, long* value) {
  // Eleven characters are a sign and ten digits.
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  // strtol skips leading blanks and stops at the first foreign character; both are refused here.
  // `value` is written even when the result is false, so callers must look at the result first.
  return end && *end == '\0' && !std::isspace(static_cast<unsigned char>(text[0]));
}

}  // namespace

// The flash model is kept by reference and must outlive the shell. Its marker has to be in place
// already, as the version read here decides which starting values are used.
FirmwareShell::FirmwareShell(const InstrumentProfile& profile, const SimOptions& options, const FlashModel& flash)
    : profile_(profile), options_(options), flash_(flash) {
  // A setting the running firmware does not have yet was never written: it
  // holds its factory value until a later firmware and a host set it.
  const int version = FirmwareVersion();
  for (const SettingDefinition& def : profile_.settings) {
    // With firmware 1.37 (137), a setting introduced in 138 starts from its factory values and one
    // from 137 or earlier from its initial ones.
    settings_.push_back({&def, def.sinceVersion <= version ? def.initial : def.factory});
  }
  clockBase_ = static_cast<uint64_t>(std::time(nullptr)) - kEpoch2000;
  // The trait is kept inverted: 255 says nothing is fitted, 254 a radio, 246
  // a radio and a cellular modem.
  for (Setting& setting : settings_) {
    if (setting.definition->option == "-sn" && !options_.serialNumber.empty()) setting.values[0] = options_.serialNumber;
  }
  for (Setting& setting : settings_) {
    // Without either fault the profile's own value stays.
    if (setting.definition->option != "-trait" || !(options_.faults.noRadio || options_.faults.cellular)) continue;
    // Bit 0 is the radio and bit 3 the modem. Cellular alone gives 1 | 8 = 9 and 255 - 9 = 246;
    // both faults together give 255 - 8 = 247.
    const int fitted = (options_.faults.noRadio ? 0 : 1) | (options_.faults.cellular ? 8 : 0);
    setting.values[0] = std::to_string(255 - fitted);
  }
}

// Old firmware confirms a setting with the bare prompt, newer firmware with "OK".
FirmwareReply FirmwareShell::Taken() const { return options_.oldFirmware ? FirmwareReply{"\r>"} : Ok(); }

// Only old firmware has this summary. It is also where that firmware states its version, since it
// answers "get -ver" with an error.
FirmwareReply FirmwareShell::Show() {
  if (!options_.oldFirmware) return Error();
  auto value = [this](const std::string& option) {
    Setting* setting = Find(option);
    return setting ? setting->values[0] : std::string();
  };
  const std::string marker = flash_.MarkerVersion();
  const size_t blank = marker.find(' ');
  // Drops the type code: "HR 1.38" becomes "1.38".
  const std::string version = blank == std::string::npos ? marker : marker.substr(blank + 1);
  return Reply("ID: " + value("-i") + " Version: " + version + " Radio: " + value("-r") + " Wake: " + value("-w") +
               " Resets: " + std::to_string(resets_));
}

// Covers every setting, including those the running firmware is too old to show, and replaces the
// serial number and trait put in by the constructor as well.
void FirmwareShell::ResetSettings() {
  for (Setting& setting : settings_) setting.values = setting.definition->factory;
}

bool FirmwareShell::SecretOption(const std::string& option) {
  for (const char* secret : kSecretOptions) {
    if (option == secret) return true;
  }
  return false;
}

// "set -passwd abc" is shown as "set -passwd ****". A command without a value has nothing to hide
// and is shown as it is.
std::string FirmwareShell::TranscriptText(const std::string& line) {
  std::string rest;
  const std::string verb = FirstWord(line, &rest);
  if ((verb == "login" || verb == "boot") && !rest.empty()) return verb + " ****";
  std::string value;
  const std::string option = FirstWord(rest, &value);
  if (verb == "set" && SecretOption(option) && !value.empty()) return "set " + option + " ****";
  return line;
}

// The answer to reading a secret option is masked whole, even if it is an error. A login answer
// needs care too, because some profiles send the access code back.
std::string FirmwareShell::TranscriptAnswer(const std::string& line, const std::string& answer) const {
  std::string rest;
  const std::string verb = FirstWord(line, &rest);
  std::string value;
  const std::string option = FirstWord(rest, &value);
  if (verb == "get" && SecretOption(option)) return "****";
  if (verb != "login") return answer;
  std::string shown = answer;
  for (size_t at = shown.find(options_.accessCode); at != std::string::npos; at = shown.find(options_.accessCode, at)) {
    shown.replace(at, options_.accessCode.size(), "****");
  }
  return shown;
}

// A host must be able to identify the instrument and start the loader without knowing the access
// code.
bool FirmwareShell::TakenBeforeLogin(const std::string& verb, const std::string& option) {
  if (verb == "login" || verb == "logout" || verb == "boot") return true;
  return verb == "get" && (option == "-ver" || option == "-hver");
}

int FirmwareShell::FirmwareVersion() const {
  // The marker reads "<type code> M.ab".
  const std::string marker = flash_.MarkerVersion();
  const size_t blank = marker.find(' ');
  int major = 0;
  int minor = 0;
  int patch = 0;
  // Exactly two digits are needed after the dot, one for each %1d: "HR 1.38" gives 1, 3 and 8,
  // hence 138. A marker that is absent or has another form gives 0.
  if (blank == std::string::npos || std::sscanf(marker.c_str() + blank + 1, "%d.%1d%1d", &major, &minor, &patch) != 3) {
    return 0;
  }
  return major * 100 + minor * 10 + patch;
}

// The version is taken anew at each call, so settings of a newer firmware appear as soon as flash
// holds its marker. A setting that is too new is treated as absent, which makes Get and Set answer
// "Unsupported".
FirmwareShell::Setting* FirmwareShell::Find(const std::string& option) {
  const int version = FirmwareVersion();
  for (Setting& setting : settings_) {
    if (setting.definition->option == option && setting.definition->sinceVersion <= version) return &setting;
  }
  return nullptr;
}

FirmwareReply FirmwareShell::EraseData() {
  // The simulated failure comes before the count, so dataErases_ holds successful erases only.
  if (options_.faults.dataFlashFail) return Reply("DataFlash FAIL");
  ++dataErases_;
  // Old firmware ends its confirmation with '!'.
  return options_.oldFirmware ? FirmwareReply{"\rData erased OK!\r>"} : Ok();
}

std::string FirmwareShell::DateTimeText(uint64_t nowMs) const {
  // The clock counts local time; it is broken down without any zone.
  using namespace std::chrono;
  // The clock counts seconds from 2000 and the calendar types from 1970. A clock of 90061 is one
  // day and 3661 seconds, shown as "2000-1-2 1:01:01".
  const sys_seconds at{seconds{static_cast<int64_t>(Clock(nowMs) + kEpoch2000)}};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  char text[64];
  std::snprintf(text, sizeof text, "Date\\Time: %d-%u-%u %d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Any option other than "-sec" and "-t" is taken as a date, so the caller must let only "-d"
// through besides them. Nothing is stored until the value has passed its checks.
FirmwareReply FirmwareShell::SetClock(const std::string& option, const std::string& value, uint64_t nowMs) {
  const uint64_t now = Clock(nowMs);
  uint64_t clock = 0;
  int a = 0;
  int b = 0;
  int c = 0;
  char tail = 0;
  if (option == "-sec") {
    long seconds = 0;
    if (!ParseNumber(value, &seconds) || seconds < 0) return Error();
    clock = static_cast<uint64_t>(seconds);
  } else if (option == "-t") {
    // The extra %c catches trailing text: "12:30:00x" converts four items instead of three and is
    // refused.
    if (std::sscanf(value.c_str(), "%d:%d:%d%c", &a, &b, &c, &tail) != 3 || a < 0 || a > 23 || b < 0 || b > 59 ||
        c < 0 || c > 59) {
      return Error();
    }
    // Keeps the day and replaces the time: a clock of 90061 set to "2:00:00" becomes 86400 + 7200
    // = 93600.
    clock = now - now % kSecondsPerDay + static_cast<uint64_t>(a * 3600 + b * 60 + c);
  } else {
    // The lower bound of 2000 also keeps the subtraction of kEpoch2000 below from going under
    // zero.
    if (std::sscanf(value.c_str(), "%d-%d-%d%c", &a, &b, &c, &tail) != 3 || a < 2000 || a > 2099 || b < 1 ||
        b > 12 || c < 1 || c > 31) {
      return Error();
    }
    const std::chrono::year_month_day date{std::chrono::year{a}, std::chrono::month{static_cast<unsigned>(b)},
                                           std::chrono::day{static_cast<unsigned>(c)}};
    if (!date.ok()) return Error();  // a day the month does not have
    const auto midnight = std::chrono::sys_days{date}.time_since_epoch().count() * int64_t{kSecondsPerDay};
    // Keeps the time of day and replaces the date: a clock of 90061 set to "2000-1-1" becomes 0 +
    // 3661.
    clock = static_cast<uint64_t>(midnight) - kEpoch2000 + now % kSecondsPerDay;
  }
  // The new value and the moment it was set belong together and must be stored as a pair.
  clockBase_ = clock;
  clockSetMs_ = nowMs;
  return Taken();
}

// The order of the tests matters: the login rule comes before anything with an effect, so a
// refused line neither changes a setting nor uses up a simulated fault.
FirmwareReply FirmwareShell::Execute(const std::string& line, uint64_t nowMs) {
  if (line.empty()) return FirmwareReply{"\r>"};
  std::string rest;
  const std::string verb = FirstWord(line, &rest);
  std::string value;
  const std::string option = FirstWord(rest, &value);
  if (profile_.needsLogin && !loggedIn_ && !TakenBeforeLogin(verb, option)) return Error();
  if (verb == "get") return Get(option, value, nowMs);
  if (verb == "set") {
    // The first refusedSets "set" commands fail whatever their option; with 2, the third is the
    // first to reach Set.
    if (sets_ < options_.faults.refusedSets) {
      ++sets_;
      return Error();
    }
    return Set(option, value, nowMs);
  }
  if (verb == "boot") return Boot(rest);
  if (verb == "post") {
    if (!rest.empty() && rest != "-init") return Unsupported();
    // The first corruptPosts checks report a corrupt image even if flash is complete. Each
    // accepted "post" counts, with or without "-init".
    const bool corrupt = posts_ < options_.faults.corruptPosts;
    ++posts_;
    return Reply(flash_.ImageComplete() && !corrupt ? "Code Good!" : "Code Corrupt!");
  }
  if (verb == "yes") return EraseData();
  // These verbs exist only in old firmware. "hertz" on a profile without "-padc" falls through to
  // the final error.
  if (options_.oldFirmware) {
    if (verb == "time" && profile_.dateTimeClock) return Reply(DateTimeText(nowMs));
    if (verb == "hertz") {
      const Setting* padc = Find("-padc");
      if (padc) return Reply(padc->values[0]);
    }
  }
  if (verb == "login") return Login(rest);
  if (verb == "show") return Show();
  if (verb == "logout") {
    loggedIn_ = false;
    return Ok();
  }
  return Error();
}

FirmwareReply FirmwareShell::Get(const std::string& option, const std::string& rest, uint64_t nowMs) {
  if (option == "-ver") return options_.oldFirmware ? Error() : Reply(flash_.MarkerVersion());
  // The Find call keeps "Unsupported" as the answer where the firmware has no such radio option at
  // all.
  if (RadioOption(option) && options_.faults.noRadio && Find(option)) return Reply("No Radio");
  if (option == "-hver") return Reply(std::string(1, options_.faults.hardwareRevision));
  if (option == "-batt") return Reply(std::to_string(options_.faults.batteryPercent));
  if (option == "-sec") return profile_.secondsClock ? Reply(std::to_string(Clock(nowMs))) : Unsupported();
  if (option == "-t" && profile_.dateTimeClock) return Reply(DateTimeText(nowMs));
  Setting* setting = Find(option);
  if (!setting) return Unsupported();
  if (option == options_.faults.failingRead) return Error();
  const SettingKind kind = setting->definition->kind;
  // Single values take no index, so anything after the option is an error.
  if (kind == SettingKind::Text || kind == SettingKind::Number) {
    if (!rest.empty()) return Error();
    return Reply(setting->values[0]);
  }
  // Without an index a record list answers its length. A text list goes on to the number check,
  // where the empty index is an error.
  if (rest.empty() && kind == SettingKind::RecordList) return Reply(std::to_string(setting->values.size()));
  // Past the last entry stored the answer is an error, so a reader knows
  // where the list ends.
  long index = 0;
  if (!ParseNumber(rest, &index) || index < 0 || static_cast<size_t>(index) >= setting->values.size()) return Error();
  return Reply(setting->values[static_cast<size_t>(index)]);
}

FirmwareReply FirmwareShell::Set(const std::string& option, const std::string& rest, uint64_t nowMs) {
  // Old firmware names the PADC rate "-p".
  if (options_.oldFirmware && option == "-p") return Set("-padc", rest, nowMs);
  if (RadioOption(option) && options_.faults.noRadio && Find(option)) return Reply("No Radio");
  if (option == "-baud") {
    if (options_.oldFirmware) return Error();
    long code = 0;
    if (!ParseNumber(rest, &code) || code < 0 || code >= static_cast<long>(std::size(kBaudByCode))) return Error();
    FirmwareReply reply = Ok();
    // The speed is not changed here: the reply carries the request and the caller acts on it. Code
    // 4 stands for 115200.
    reply.action = FirmwareReply::Action::ChangeBaud;
    reply.baud = kBaudByCode[code];
    return reply;
  }
  if (option == "-sec") {
    if (!profile_.secondsClock) return Unsupported();
    return SetClock(option, rest, nowMs);
  }
  if ((option == "-t" || option == "-d") && profile_.dateTimeClock) {
    return SetClock(option, rest, nowMs);
  }
  Setting* setting = Find(option);
  if (!setting) return Unsupported();
  const SettingDefinition& def = *setting->definition;
  const bool list = def.kind == SettingKind::TextList || def.kind == SettingKind::RecordList;
  size_t index = 0;
  std::string value = rest;
  if (list) {
    // An entry is replaced, or appended right after the last one: a list
    // has no gaps.
    std::string text;
    long number = 0;
    // FirstWord fills `text` with what follows the number. With three entries stored, numbers 0 to
    // 2 replace and 3 appends, provided it is below listSize.
    if (!ParseNumber(FirstWord(rest, &text), &number) || number < 0 ||
        static_cast<size_t>(number) > setting->values.size() || static_cast<size_t>(number) >= def.listSize) {
      return Error();
    }
    index = static_cast<size_t>(number);
    value = text;
  }
  // For a list this judges the entry without its number, and for a number the digits as typed,
  // before they are rewritten below.
  if ((value.empty() && !def.allowEmpty) || value.size() > def.maxLength) return Error();
  if (def.singleWord && value.find(' ') != std::string::npos) return Error();
  if (def.kind == SettingKind::RecordList && def.recordForm == RecordForm::Base64 && !IsBase64(value)) return Error();
  long number = 0;
  if (def.kind == SettingKind::Number) {
    if (!ParseNumber(value, &number)) return Error();
    // Stored in plain form, so "+007" reads back as "7".
    value = std::to_string(number);
  }
  // Equality means the number just past the last entry. The check against listSize above has
  // already kept the list within its limit.
  if (index == setting->values.size()) {
    setting->values.push_back(value);
  } else {
    setting->values[index] = value;
  }
  return Taken();
}

// A missing loader is reported before the guard word is looked at. The accepted reply ends without
// the '>' prompt because control passes to the loader.
FirmwareReply FirmwareShell::Boot(const std::string& word) {
  if (options_.faults.noLoader) return Reply("OrvaBSL MISSING");
  if (word != options_.guardWord) return Error();
  FirmwareReply reply{"\rOK\r"};
  reply.action = FirmwareReply::Action::StartLoader;
  return reply;
}

FirmwareReply FirmwareShell::Login(const std::string& code) {
  // One leading '*' is optional: "*1234" and "1234" are the same code.
  const std::string given = !code.empty() && code[0] == '*' ? code.substr(1) : code;
  // An empty code is refused even if the access code is empty. A failed attempt does not end a
  // login that already stands.
  if (given.empty() || given != options_.accessCode) return Error();
  loggedIn_ = true;
  return profile_.loginAnswersCode ? Reply(options_.accessCode) : Ok();
}
