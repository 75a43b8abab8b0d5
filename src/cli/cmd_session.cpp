// orvabsl-cli session --port P [--login] [--battery] [--post] [--set-time]:
// connects to the instrument on a port as an update does, shows what it is,
// runs the asked session operations in that order and disconnects.
#include <memory>
#include <sstream>
#include <string>

#include "cli_commands.h"
#include "cli_session.h"

namespace {

struct SessionAsk {
  std::string port;
  bool login = false;
  bool battery = false;
  bool post = false;
  bool setTime = false;
};

int RunSession(CliContext& context, const SessionAsk& ask) {
  std::unique_ptr<Orva_protocol> made = MakeCliSession(context);
  if (!made) return context.Fail(-11, std::string(kAccessCodeVariable) + " must hold 1 to 8 decimal digits");
  Orva_protocol& session = *made;

  nlohmann::json report;
  std::ostringstream text;
  InstrumentIdentity identity{};
  int32_t result = ConnectCliSession(session, ask.port, &identity);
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
