// Reading one text or one number from the instrument, with three attempts.
#include <cstdio>
#include <cstring>

#include "orva_protocol.h"
#include "protocol_codes.h"
#include "secret_commands.h"
#include "session_answers.h"

namespace {

constexpr int kValueAttempts = 3;
constexpr size_t kCommandSize = 512;  // "%s\r": at most 511 characters
constexpr uint32_t kValueReplySize = 512;
constexpr const char* kHiddenValue = "******";

// Builds "<command>\r"; false when it would not fit.
bool buildCommand(const char* command, char* text) {
  size_t length = std::strlen(command);
  // The 2 counts the carriage return and the terminator: a command of 510 characters just fits,
  // one of 511 is turned down before anything is copied.
  if (length + 2 > kCommandSize) return false;
  std::memcpy(text, command, length);
  text[length] = '\r';
  text[length + 1] = '\0';
  return true;
}

}  // namespace

// Sends the same text until `takes` accepts a reply, at most three times. The callback parses the
// reply and stores the value itself, so both readers share this loop. The code returned is that of
// the last attempt alone: a link failure followed by two replies nobody could parse gives
// kProtocolBadAnswer.
int32_t Orva_protocol::ReadValueReply(const char* text, uint32_t timeoutMs,
                                      const std::function<bool(const char* reply)>& takes) {
  int32_t rc = kProtocolBadAnswer;
  for (int attempt = 0; attempt < kValueAttempts; ++attempt) {
    char reply[kValueReplySize];
    rc = Exchange(text, timeoutMs, reply, sizeof reply, nullptr);
    // A 0 uses up an attempt like a failure does and can be the final result, so callers compare
    // with 1 instead of testing for a negative code.
    if (rc <= 0) continue;
    if (takes(reply)) return 1;
    rc = kProtocolBadAnswer;
  }
  return rc;
}

int32_t Orva_protocol::GetValueString(const char* command, uint32_t timeoutMs, char* dest, uint32_t maxLength) {
  if (!command || !command[0] || !dest) return kProtocolMissingArgument;
  char text[kCommandSize];
  if (!buildCommand(command, text)) return kProtocolInvalidValue;
  const uint32_t start = channel.DSMilliseconds();
  const int32_t rc = ReadValueReply(text, timeoutMs, [&](const char* reply) {
    const ValueText found = ExtractValueText(reply, dest, maxLength);
    if (found == ValueText::LeadingPrompt) {
      Log(kLogMilestone, "GetValueString found a leading prompt character executing command \"%s\" (%d ms)",
          command, static_cast<int>(channel.DSMilliseconds() - start));
    }
    return found == ValueText::Found;
  });
  const int elapsed = static_cast<int>(channel.DSMilliseconds() - start);
  if (rc != 1) {
    // Clears whatever a rejected reply may have left behind. `dest` therefore needs room for one
    // character whatever maxLength is; the argument checks above return without touching it.
    dest[0] = '\0';
    Log(kLogMilestone, "GetValueString received error %d executing command \"%s\" (%d ms)", rc, command, elapsed);
    return rc;
  }
  // The caller still gets the real value in `dest`; only the log line shows the asterisks.
  Log(kLogMilestone, "GetValueString found %s \"%s\" (%d ms)", command,
      CommandCarriesSecret(command) ? kHiddenValue : dest, elapsed);
  return 1;
}

int32_t Orva_protocol::GetValueLong(const char* command, uint32_t timeoutMs, long* value) {
  if (!command || !command[0] || !value) return kProtocolMissingArgument;
  char text[kCommandSize];
  if (!buildCommand(command, text)) return kProtocolInvalidValue;
  const uint32_t start = channel.DSMilliseconds();
  // The number goes straight into *value and is not reset on failure, so it counts only when 1 is
  // returned.
  const int32_t rc = ReadValueReply(text, timeoutMs, [value](const char* reply) { return ExtractValueLong(reply, value); });
  const int elapsed = static_cast<int>(channel.DSMilliseconds() - start);
  if (rc != 1) {
    Log(kLogMilestone, "GetValueLong received error %d executing command \"%s\" (%d ms)", rc, command, elapsed);
    return rc;
  }
  Log(kLogMilestone, "GetValueLong found %s \"%ld\" (%d ms)", command, *value, elapsed);
  return 1;
}
