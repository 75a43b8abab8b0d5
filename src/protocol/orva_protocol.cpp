/*
 * Builds the session around one log and one clock; the channel is constructed before the sensor
 * object, which works through it. Exchange passes a command to that channel and collects the reply
 * up to the '>' prompt. Log adds the session's tag to lines on their way to the log.
 */
#include "orva_protocol.h"

#include <cstdarg>

#include "device_command.h"
#include "protocol_codes.h"

namespace {

constexpr const char* kTag = "Orva_protocol";
constexpr size_t kLongestAccessCode = 8;

// "7392" passes; an empty string, "123456789" (nine digits) and "73 2" do not.
bool isAccessCode(const std::string& code) {
  if (code.empty() || code.size() > kLongestAccessCode) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Orva_protocol::Orva_protocol(OrvaLog* log, const std::string& accessCode, LineClock* clock)
    : channel(log, clock),
      sensor(log, channel),
      credentials(DefaultCredentialKeyPath(), log),
      log_(log),
      accessCode_(kDefaultAccessCode) {
  SetAccessCode(accessCode);
}

// The record sets go first (members are destroyed in reverse order), then
// the sensor object, then the channel, which disconnects.
Orva_protocol::~Orva_protocol() = default;

int32_t Orva_protocol::SetAccessCode(const std::string& accessCode) {
  if (!isAccessCode(accessCode)) return kProtocolInvalidValue;
  accessCode_ = accessCode;
  return 1;
}

void Orva_protocol::Log(uint32_t level, const char* format, ...) const {
  // Returns before va_start, so each started argument list reaches its va_end.
  if (!log_) return;
  va_list args;
  va_start(args, format);
  log_->LogPrintV(level, kTag, format, args);
  va_end(args);
}

int32_t Orva_protocol::Exchange(const char* command, uint32_t timeoutMs, char* reply, uint32_t size,
                                uint32_t* elapsedMs) {
  // DeviceCommand takes the capacity by address, so it gets a local copy whose final value is
  // dropped.
  uint32_t capacity = size;
  return DeviceCommand(channel, command, '>', timeoutMs, reply, &capacity, elapsedMs);
}
