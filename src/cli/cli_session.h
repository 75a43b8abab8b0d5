// What the commands that talk to an instrument's firmware share: a protocol
// session with the access code from the environment, the connection as an
// update makes it, and how an identity and a step's outcome are shown.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_context.h"
#include "orva_protocol.h"

// The environment variable that may hold the instrument access code (kept
// off the command line, where other users of the machine could see it).
inline constexpr const char* kAccessCodeVariable = "ORVABSL_ACCESS_CODE";

// A session over the context's log, with the access code of the
// environment. Returns nullptr when the variable holds no valid code.
std::unique_ptr<Orva_protocol> MakeCliSession(CliContext& context);

// DPConnect as an update calls it: 9600 baud, three tries.
int32_t ConnectCliSession(Orva_protocol& session, const std::string& port, InstrumentIdentity* identity);

nlohmann::json IdentityJson(const InstrumentIdentity& identity);
std::string IdentityText(const InstrumentIdentity& identity);

// "ok" or "failed (error N)" for a step's text line.
std::string Outcome(int32_t result);
