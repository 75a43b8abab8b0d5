// What the commands that talk to an instrument's firmware share: a protocol
// session with the access code from the environment, the connection as an
// update makes it, and how an identity and a step's outcome are shown.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli_context.h"
#include "orva_protocol.h"

// The environment variable that may hold the instrument access code (kept
// off the command line, where other users of the machine could see it).
inline constexpr const char* kAccessCodeVariable = "ORVABSL_ACCESS_CODE";

// A session over the context's log, with the access code of the
// environment. Returns nullptr when the variable holds no valid code.
std::unique_ptr<Orva_protocol> MakeCliSession(CliContext& context);

// What a command that talks to the firmware gathers as it goes: the result
// object for --json, the text for people, the identity, and whether it
// logged in (so that it logs out).
struct CliSessionRun {
  nlohmann::json report;
  std::ostringstream text;
  InstrumentIdentity identity{};
  bool loggedIn = false;
};

// DPConnect as an update calls it (kBaudCode9600, kDefaultSerialTries); the result, and
// the identity of an instrument that answered, go into `run`.
int32_t ConnectCliSession(Orva_protocol& session, const std::string& port, CliSessionRun* run);
// DPLogin; its result goes into `run`.
int32_t LoginCliSession(Orva_protocol& session, CliSessionRun* run);

// "ok" or "failed (error N)" for a step's text line.
std::string Outcome(int32_t result);
