/*
 * Runs the steps of an instrument session and records each one twice in a CliSessionRun: as a
 * report entry for --json and as a text line for people. A command makes the session, connects,
 * then logs in, passing the same run along so that both forms build up in step order. The session
 * uses the context's log, so the context must have been prepared first.
 */
#include "cli_session.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include "channel_options.h"

namespace {

// The comparisons with 0 turn the flag bytes into JSON true and false instead of numbers.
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
  // The cast makes the type print as a number even if the field is as narrow as a char.
  text << id.name << " (type " << static_cast<int>(id.type) << "): \"" << id.versionText << "\", version "
       << id.version << "\n  flags:";
  const std::pair<const char*, uint8_t> flags[] = {
      {"settings", id.hasSettings},         {"erase-data", id.eraseDataAfterUpdate},
      {"battery", id.checkBattery},         {"login", id.needsLogin},
      {"set-clock", id.setClockAfterUpdate}, {"supported", id.versionSupported},
      {"post-init", id.postInit},           {"calibration-notice", id.calibrationNotice}};
  // Tracks whether a flag was printed, so that an instrument without flags gets "flags: none"
  // rather than an empty list.
  bool any = false;
  for (const auto& [name, set] : flags) {
    if (set) text << ' ' << name;
    any = any || set;
  }
  text << (any ? "\n" : " none\n");
  return text.str();
}

}  // namespace

std::unique_ptr<Orva_protocol> MakeCliSession(CliContext& context) {
  auto session = std::make_unique<Orva_protocol>(&context.log(), kDefaultAccessCode, context.clock());
  // With the variable unset, the session keeps kDefaultAccessCode; a rejected code gives nullptr,
  // which the caller must check before connecting.
  if (const char* code = std::getenv(kAccessCodeVariable); code && session->SetAccessCode(code) < 0) return nullptr;
  return session;
}

int32_t ConnectCliSession(Orva_protocol& session, const std::string& port, CliSessionRun* run) {
  const int32_t result = session.DPConnect(port.c_str(), kBaudCode9600, kDefaultSerialTries, &run->identity);
  run->report["connect"] = result;
  // An instrument refused for its type or version has still been identified.
  if (run->identity.versionText[0]) {
    run->report["identity"] = IdentityJson(run->identity);
    run->text << IdentityText(run->identity);
  }
  run->text << "connect: " << Outcome(result) << '\n';
  return result;
}

int32_t LoginCliSession(Orva_protocol& session, CliSessionRun* run) {
  const int32_t result = session.DPLogin();
  // The caller reads this to know whether a logout is due, so it is set only by a positive result.
  run->loggedIn = result > 0;
  run->report["login"] = result;
  run->text << "login: " << Outcome(result) << '\n';
  return result;
}

// Success here means above 0, so a step result of 0 reads "failed (error 0)", although Finish
// treats 0 as a success.
std::string Outcome(int32_t result) {
  return result > 0 ? "ok" : "failed (error " + std::to_string(result) + ")";
}
