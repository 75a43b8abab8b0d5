// orvabsl-cli session --port P [--login] [--battery] [--post] [--set-time]:
// connects to the instrument on a port as an update does, shows what it is,
// runs the asked session operations in that order and disconnects.
#include <memory>
#include <string>

#include "cli_commands.h"
#include "cli_session.h"

namespace {

// The flags are independent of each other: an operation runs without a login unless --login is
// given as well.
struct SessionAsk {
  std::string port;
  bool login = false;
  bool battery = false;
  bool post = false;
  bool setTime = false;
};

int RunSession(CliContext& context, const SessionAsk& ask) {
  // A null session means the access code variable was refused; the command ends here, before a
  // connection is tried.
  std::unique_ptr<Orva_protocol> made = MakeCliSession(context);
  if (!made) return context.Fail(-11, std::string(kAccessCodeVariable) + " must hold 1 to 8 decimal digits");
  Orva_protocol& session = *made;

  CliSessionRun run;
  int32_t result = ConnectCliSession(session, ask.port, &run);
  // Each operation runs only while result is above zero, so the first failure skips the rest and
  // its code becomes the command's result. Operations that were skipped have no entry in the
  // report.
  if (result > 0 && ask.login) result = LoginCliSession(session, &run);
  if (result > 0 && ask.battery) {
    // Stays -1 in the report when the battery check gives no level, which can't be confused with
    // an empty battery's 0.
    int32_t percent = -1;
    result = session.DPCheckBattery(&percent);
    run.report["battery"] = result;
    run.report["batteryPercent"] = percent;
    run.text << "battery: " << (result > 0 ? std::to_string(percent) + "%" : Outcome(result)) << '\n';
  }
  if (result > 0 && ask.post) {
    result = session.DPCheckFirmware(run.identity.postInit != 0);
    run.report["post"] = result;
    // Only -1 means that the check found the code corrupt; other failures are worded by Outcome.
    run.text << "post: "
         << (result > 0 ? "code good" : result == -1 ? "code corrupt" : Outcome(result)) << '\n';
  }
  if (result > 0 && ask.setTime) {
    result = session.DPSetTime();
    run.report["setTime"] = result;
    run.text << "set time: " << Outcome(result) << '\n';
  }
  // Reached after a failed connection or operation as well. Its own result goes into the report
  // only and leaves the command's result as it was.
  run.report["disconnect"] = session.DPDisconnect(run.loggedIn);
  return context.Finish(result, run.report, run.text.str());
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
