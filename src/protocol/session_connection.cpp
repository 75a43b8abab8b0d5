// Connecting to an instrument, logging in with the access code, and
// disconnecting.
#include <cstdio>
#include <cstring>

#include "channel_codes.h"
#include "connection.h"
#include "device_settings.h"
#include "orva_protocol.h"
#include "protocol_codes.h"

namespace {

constexpr int kLoginAttempts = 3;
constexpr uint32_t kLoginCharacterPauseMs = 50;
constexpr uint32_t kLoginSettlePauseMs = 100;
constexpr uint32_t kLoginTimeoutMs = 4000;
constexpr uint32_t kLogoutTimeoutMs = 2000;
constexpr uint32_t kAfterDisconnectPauseMs = 100;
constexpr uint32_t kReplySize = 32;

// Clears a buffer that held the access code, in a way the compiler keeps.
void wipe(char* text, size_t size) {
  // Writes through a volatile pointer count as observable behaviour, so they stay even though the
  // buffer is not read again; a plain memset could be dropped as a dead store.
  volatile char* p = text;
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

// Runs configure, connect, read settings and parse version in that order, each step only while rc
// is positive, so rc carries the first failure down to the switch. The session's loggerSettings
// and identity are written after the last error return, so a failed connection leaves them as they
// were.
int32_t Orva_protocol::DPConnect(const char* portName, uint8_t baudCode, uint32_t serialTries,
                                 InstrumentIdentity* identityOut) {
  if (!portName || !portName[0] || !identityOut) return kProtocolMissingArgument;

  ChannelOptions options{};
  options.serialTries = serialTries;
  int32_t rc = ConfigureChannel(channel, &options, 1);
  if (rc < 0) {
    Log(kLogFailure, "DPConnect received error %d trying to configure Humo_Prototcol", rc);
    return rc;
  }

  ConnectionParams params;
  params.portName = portName;
  params.connectionKind = kConnectionSerial;
  params.baudCode = baudCode;
  rc = ConnectDevice(channel, &params);
  // The identity part of the instrument's settings: an empty selection.
  DeviceSettingsRecord scratch{};
  uint32_t mask = 0;
  if (rc > 0) rc = DeviceSettings(channel, &scratch, &mask, 0);
  if (rc > 0) rc = ParseVersionText(scratch.versionText, identityOut);

  // Tested only with a positive rc, because identityOut is filled by the parsing step, which an
  // earlier failure skips.
  if (rc > 0 && !identityOut->versionSupported) {
    Log(kLogFailure, "DPConnect this firmware version is not supported");
    return kProtocolNotSupported;
  }
  // The not-listening and loader codes go back unchanged, so the caller can tell a waiting loader
  // from a silent port. A bad answer and an echo are both turned into kProtocolNotSupported.
  switch (rc) {
    case kDeviceNotListening:
      Log(kLogMilestone, "DPConnect couldn't connect.");
      return rc;
    case kDeviceLoaderAnswered:
    case kDeviceLoaderPrompt:
      Log(kLogMilestone, "DPConnect found the OrvaBSL listening (%d)", rc);
      return rc;
    case kDeviceBadAnswer:
    case kDeviceEcho:
      Log(kLogFailure, "DPConnect this device must not be supported");
      return kProtocolNotSupported;
    default:
      break;
  }
  if (rc < 0) {
    Log(kLogFailure, "DPConnect received error %d trying to connect to device", rc);
    return rc;
  }

  loggerSettings.deviceClass = scratch.deviceClass;
  // The size is that of the destination, so the scratch record's versionText must be at least as
  // long.
  std::memcpy(loggerSettings.versionText, scratch.versionText, sizeof loggerSettings.versionText);
  loggerSettings.version = scratch.version;
  loggerSettings.newFirmware = 1;
  identity = *identityOut;
  // A second copy of identity.type, and the one that the erase, clock and settings methods
  // consult; the two must change together.
  identityType = identity.type;
  Log(kLogMilestone, "DPConnect successfully connected to device");
  return rc;
}

bool Orva_protocol::LoginAttempt() {
  channel.DSPurge(1);
  char line[24];
  int length = std::snprintf(line, sizeof line, "login *%s", accessCode_.c_str());
  // Sends the line without its end, one character at a time. With an 8-character code that is 15
  // characters and 750 ms of pauses, then 200 ms to settle. The line end goes out through Exchange
  // below, so its reply answers the whole login line.
  for (int i = 0; i < length; ++i) {
    channel.DSWrite(&line[i], 1, nullptr);
    channel.DSPause(kLoginCharacterPauseMs);
  }
  wipe(line, sizeof line);
  channel.DSPause(kLoginSettlePauseMs);
  channel.DSPause(kLoginSettlePauseMs);

  // The instrument may answer with the code: keep the answer off the debug
  // output whatever the channel's echo mode.
  const int8_t echoMode = channel.options.debugEchoMode;
  channel.options.debugEchoMode = 0;
  char reply[kReplySize];
  int32_t rc = Exchange("\n\r", kLoginTimeoutMs, reply, sizeof reply, nullptr);
  channel.options.debugEchoMode = echoMode;
  const bool accepted = rc > 0 && (std::strstr(reply, "OK") || std::strstr(reply, accessCode_.c_str()));
  // The reply must be searched before this point. The channel's own answer buffer is cleared as
  // well, since it may hold the same echoed code.
  wipe(reply, sizeof reply);
  wipe(channel.answerBuffer(), Humo_Protocol::kAnswerBufferSize);
  return accepted;
}

int32_t Orva_protocol::DPLogin() {
  const uint32_t start = channel.DSMilliseconds();
  bool accepted = false;
  // Stops at the first accepted attempt; the elapsed time logged below covers all the attempts
  // made.
  for (int attempt = 0; attempt < kLoginAttempts && !accepted; ++attempt) accepted = LoginAttempt();
  const int elapsed = static_cast<int>(channel.DSMilliseconds() - start);
  // Only an instrument that confirms the code is logged in: a refusal, or a
  // bare prompt heard when the channel repeats the line end, is not.
  if (!accepted) {
    Log(kLogFailure, "DPConnect couldn't log into the device (%d ms)", elapsed);
    return kProtocolLoginFailed;
  }
  Log(kLogFailure, "DPConnect successfully loged into the device (%d ms)", elapsed);
  return 1;
}

// The logout has to go out while the channel is still connected. Its outcome is ignored, so an
// instrument that doesn't answer can't prevent the disconnect, and the result is that of
// DisconnectDevice alone.
int32_t Orva_protocol::DPDisconnect(bool sendLogout) {
  if (identity.needsLogin && sendLogout) {
    char reply[kReplySize];
    Exchange("logout\r", kLogoutTimeoutMs, reply, sizeof reply, nullptr);
  }
  int32_t rc = DisconnectDevice(channel, 0);
  channel.DSPause(kAfterDisconnectPauseMs);
  return rc;
}
