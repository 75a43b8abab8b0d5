// orvabsl-cli session --port P [--login] [--battery] [--post] [--set-time]:
// connects to the instrument on a port as an update does, shows what it is,
// runs the asked session operations in that order and disconnects.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "cli_commands.h"
#include "orva_protocol.h"

namespace {

// The environment variable that may hold the instrument access code (kept
// off the command line, where other users of the machine could see it).
constexpr const char* kAccessCodeVariable = "ORVABSL_ACCESS_CODE";
// What an update asks for: 9600 baud (baud code 2) and three tries.
constexpr uint8_t kSessionBaudCode = 2;
constexpr uint32_t kSessionSerialTries = 3;

struct SessionAsk {
  std::string port;
  bool login = false;
  bool battery = false;
  bool post = false;
  bool setTime = false;
};

nlohmann::json IdentityJson(const InstrumentIdentity& id) {
  return {{"type", id.type},
          {"name", id.name},
          {"versionText", id.versionText},
          {"version", id.version},
          {"flags",
           {{"hasSettings", id.hasSettings != 0},
            {"eraseDataAfterUpdate", id.eraseDataAfterUpdate != 0},
            {"checkBattery", id.checkBattery != 0},
            {"needsLogin", id.needsLogin != 0},
            {"setClockAfterUpdate", id.setClockAfterUpdate != 0},
            {"versionSupported", id.versionSupported != 0},
            {"postInit", id.postInit != 0},
            {"calibrationNotice", id.calibrationNotice != 0}}}};
}

std::string IdentityText(const InstrumentIdentity& id) {
  std::ostringstream text;
  text << id.name << " (type " << static_cast<int>(id.type) << "): \"" << id.versionText << "\", version "
       << id.version << "\n  flags:";
  const std::pair<const char*, uint8_t> flags[] = {
      {"settings", id.hasSettings},         {"erase-data", id.eraseDataAfterUpdate},
      {"battery", id.checkBattery},         {"login", id.needsLogin},
      {"set-clock", id.setClockAfterUpdate}, {"supported", id.versionSupported},
      {"post-init", id.postInit},           {"calibration-notice", id.calibrationNotice}};
  bool any = false;
  for (const auto& [name, set] : flags) {
    if (set) text << ' ' << name;
    any = any || set;
  }
  text << (any ? "\n" : " none\n");
  return text.str();
}

// "ok" or "failed (error N)" for a step's text line.
std::string Outcome(int32_t result) {
  return result > 0 ? "ok" : "failed (error " + std::to_string(result) + ")";
}

int RunSession(CliContext& context, const SessionAsk& ask) {
  Orva_protocol session(&context.log());
  if (const char* code = std::getenv(kAccessCodeVariable); code && session.SetAccessCode(code) < 0) {
    return context.Fail(-11, std::string(kAccessCodeVariable) + " must hold 1 to 8 decimal digits");
  }

  nlohmann::json report;
  std::ostringstream text;
  InstrumentIdentity identity{};
  int32_t result = session.DPConnect(ask.port.c_str(), kSessionBaudCode, kSessionSerialTries, &identity);
  report["connect"] = result;
  // An instrument refused for its type or version has still been identified.
  if (identity.versionText[0]) {
    report["identity"] = IdentityJson(identity);
    text << IdentityText(identity);
  }
  text << "connect: " << Outcome(result) << '\n';

  bool loggedIn = false;
  if (result > 0 && ask.login) {
    result = session.DPLogin();
    loggedIn = result > 0;
    report["login"] = result;
    text << "login: " << Outcome(result) << '\n';
  }
  if (result > 0 && ask.battery) {
    int32_t percent = -1;
    result = session.DPCheckBattery(&percent);
    report["battery"] = result;
    report["batteryPercent"] = percent;
    text << "battery: " << (result > 0 ? std::to_string(percent) + "%" : Outcome(result)) << '\n';
  }
  if (result > 0 && ask.post) {
    result = session.DPCheckFirmware(identity.postInit != 0);
    report["post"] = result;
    text << "post: "
         << (result > 0 ? "code good" : result == -1 ? "code corrupt" : Outcome(result)) << '\n';
  }
  if (result > 0 && ask.setTime) {
    result = session.DPSetTime();
    report["setTime"] = result;
    text << "set time: " << Outcome(result) << '\n';
  }
  report["disconnect"] = session.DPDisconnect(loggedIn);
  return context.Finish(result, report, text.str());
}

}  // namespace

CliRun SetupSessionCommand(CLI::App& command) {
  auto ask = std::make_shared<SessionAsk>();
  command.add_option("--port", ask->port, "the serial port of the instrument (a name under /dev or a path)")
      ->required()
      ->type_name("PORT");
  command.add_flag("--login", ask->login, "log in with the access code");
  command.add_flag("--battery", ask->battery, "read the battery level");
  command.add_flag("--post", ask->post, "have the firmware check its code");
  command.add_flag("--set-time", ask->setTime, "set the instrument's clock to this computer's time");
  return [ask](CliContext& context) { return RunSession(context, *ask); };
}
