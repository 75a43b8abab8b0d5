/*
 * Opens a channel, logs in over a serial line or a radio, and ends the connection again.
 * ConnectDevice checks the parameters, opens the port, sets up the radio module when asked and
 * hands over to DeviceLogin, which brings the host to 9600 and then takes the radio or the serial
 * path. The serial path may raise the rate through SetBaudCommand, and DisconnectDevice takes the
 * instrument back to 9600 or logs it out. They share the channel's settings record, cleared at
 * both ends of a connection, and its `tries`, which must be set before an exchange.
 */
#include "connection.h"

#include <cstdio>
#include <cstring>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "device_command.h"
#include "device_settings_record.h"
#include "identification.h"
#include "instrument_baud.h"
#include "radio_login.h"
#include "radio_module.h"

namespace {

constexpr uint32_t kBaudSettlePauseMs = 100;
constexpr uint32_t kLogoutPauseMs = 100;
constexpr uint32_t kLogoutAnswerSize = 31;

void closeConnection(Humo_Protocol& channel) {
  channel.DSClose();
  channel.connection.connectionKind = kConnectionNone;
}

// strncpy writes no terminator when the name fills all 8 characters, so the ninth byte is set by
// hand.
void copyName(char* dest, const char* name) {
  std::strncpy(dest, name, kDeviceNameSize - 1);
  dest[kDeviceNameSize - 1] = '\0';
}

bool unsupportedKind(uint8_t kind) {
  return kind == 20 || kind == 40 || kind == 100 || kind == 110 || kind == 120;
}

// Radio login: up to two passes of query and login, the second after a
// wake sequence.
int32_t radioLogin(Humo_Protocol& channel, char* deviceName) {
  int32_t result = kDeviceNoAnswer;
  bool woken = false;
  for (;;) {
    bool attempted = true;
    // A name found on the first pass stays in `deviceName`, so the pass after the wake sequence
    // queries again only if nobody had answered.
    if (deviceName[0] == '\0') {
      int32_t rc = QueryCommand(channel, deviceName, 1);
      if (rc == kDeviceCancelled) return rc;
      if (rc == kDeviceNoAnswer || rc == kDeviceNoAnswerLastTry) {
        result = rc;
        // Without a name there is nobody to log in to, so this pass skips the login and goes on to
        // the wake sequence, or ends if that was already sent.
        attempted = false;
      } else if (rc < 0) {
        result = rc;
        break;
      }
    }
    if (attempted) {
      int32_t rc = LoginCommand(channel, deviceName);
      if (rc > 0) {
        // DisconnectDevice builds its login line from this copy.
        copyName(channel.settings.deviceName, deviceName);
        result = 1;
        break;
      }
      result = rc;
      // Only silence on every try (-21) earns the wake sequence and a second pass. Silence on just
      // the last try, a refusal or an echo ends the loop here.
      if (rc != kDeviceNoAnswer) break;
    }
    if (woken) break;
    int32_t rc = SendWake(channel);
    if (rc < 0) return rc;
    woken = true;
  }

  if (result == kDeviceNoAnswer || result == kDeviceNoAnswerLastTry) {
    channel.Log(kLogDetail, "DeviceLogin: nothing is listening over the radio");
    return kDeviceNotListening;
  }
  if (result == kDeviceEcho) {
    channel.Log(kLogFailure, "DeviceLogin thinks a relay must be active");
    return kDeviceRelayActive;
  }
  if (result < 0) {
    channel.Log(kLogDetail, "DeviceLogin failed with error %d", result);
    return result;
  }
  if (channel.settings.deviceName[0] == '\0') {
    channel.Log(kLogDetail, "DeviceLogin: nothing is listening over the radio");
    return kDeviceNotListening;
  }
  return 1;
}

// Serial login: identification, then the wanted rate when the instrument
// can change its rate.
int32_t serialLogin(Humo_Protocol& channel, uint8_t* baudCode) {
  int32_t rc = VerCommand(channel, 1);
  if (rc == kDeviceNoAnswer) {
    channel.Log(kLogDetail, "DeviceLogin: nothing is listening over the serial port");
    return kDeviceNotListening;
  }
  if (rc < 0) {
    channel.Log(kLogDetail, "DeviceLogin failed with error %d", rc);
    return rc;
  }
  if (!(channel.settings.capabilityMask & kCapBaudChange)) {
    *baudCode = kBaudCode9600;
    return 1;
  }
  // Code 6 gives 115200, which is instrument number 4, and goes on towards the change. Code 1
  // gives 1200, which has no number, and falls back to 9600.
  int32_t rate = BaudRateOfCode(*baudCode);
  if (InstrumentBaudNumber(rate) < 0) {
    // The instrument has no such rate; asking for it would move the
    // instrument to 9600 and the host elsewhere.
    channel.Log(kLogDetail, "DeviceLogin: device can't use %d baud, staying at %d baud", rate, kInstrumentBaud);
    rate = kInstrumentBaud;
  }
  if (rate != channel.baudRate() && !channel.DSTakesRate(rate)) {
    // Asked to move, the instrument would leave a host that cannot follow.
    channel.Log(kLogDetail, "DeviceLogin: the port can't use %d baud, staying at %d baud", rate, kInstrumentBaud);
    rate = kInstrumentBaud;
  }
  // DeviceLogin has already put the host at 9600, so this catches a wanted 9600 as well as both
  // fallbacks above, and no command is sent.
  if (rate == channel.baudRate()) {
    *baudCode = kBaudCode9600;
    return 1;
  }
  rc = SetBaudCommand(channel, rate);
  // An unconfirmed change does not fail the login: the host has not moved, so the connection goes
  // on at 9600 and the caller's code says so.
  if (rc < 0) {
    channel.Log(kLogDetail, "DeviceLogin: device didn't change baud rate (error %d)", rc);
    *baudCode = kBaudCode9600;
    return 1;
  }
  rc = channel.DSHostBaud(rate);
  // The instrument has already moved at this point. A host that cannot follow has lost it, so the
  // login fails instead of reporting 9600.
  if (rc < 0) {
    channel.Log(kLogFailure, "DeviceLogin: host reports it can't change baud (error %d)", rc);
    return kDeviceNotListening;
  }
  return 1;
}

}  // namespace

// Parameter errors return before the port is opened, but the settings record has been cleared by
// then. Once the port is open, a failure closes it again unless keepPortOpen is set.
int32_t ConnectDevice(Humo_Protocol& channel, ConnectionParams* params) {
  if (!params) return kDeviceMissingArgument;
  if (!channel.answerBuffer()) return kDeviceOutOfMemory;
  ClearSettingsRecord(&channel.settings);
  channel.resets = 0;

  const uint8_t kind = params->connectionKind;
  // The order of the three checks decides the code: kind 0 gives -11, kind 20 gives -13, and an
  // unlisted kind such as 50 gives -10.
  if (kind == kConnectionNone) return kDeviceInvalidValue;
  if (unsupportedKind(kind)) return kDeviceNotInThisBuild;
  if (kind != kConnectionSerial && kind != kConnectionRadio) return kDeviceMissingArgument;
  if (params->baudCode >= kBaudCodeCount) return kDeviceInvalidValue;
  // The exchange loops run `tries` times, so with 0 nothing would be sent.
  channel.tries = TriesFor(channel.options, kind);
  if (params->baudCode == 0) params->baudCode = kBaudCode9600;

  // A port left open by an earlier disconnect is used again as it is, and portName is then not
  // looked at.
  if (!channel.connected()) {
    int32_t rc = channel.DSOpen(params->portName, kInstrumentBaud);
    if (rc < 0) return rc;
  }
  // Copied before the login, so the channel keeps the wanted baud code and not the one a fallback
  // puts into `params`. A settings run that logs in again asks for that rate.
  channel.connection = *params;

  if (kind == kConnectionRadio && params->configureRadio) {
    // The radio module gets three tries whatever the options say; the count for the instrument is
    // put back before the login.
    channel.tries = 3;
    int32_t rch = params->radioChannel;
    int32_t rsch = params->radioSubChannel;
    uint32_t bits = kSettingRadioChannel | kSettingRadioSubChannel;
    int32_t rc = Rq2Config(channel, &rch, &rsch, nullptr, 1, &bits);
    // `bits` goes in as the settings wanted and comes back as those that took effect. One of the
    // two alone counts as a failure.
    if (rc != 1 || bits != (kSettingRadioChannel | kSettingRadioSubChannel)) {
      if (!channel.options.keepPortOpen) closeConnection(channel);
      return kDeviceNoCommandMode;
    }
    channel.tries = TriesFor(channel.options, kind);
  }

  int32_t rc = DeviceLogin(channel, params->deviceName, params->reserved, &params->baudCode);
  if (rc < 0 && !channel.options.keepPortOpen) closeConnection(channel);
  return rc;
}

int32_t DeviceLogin(Humo_Protocol& channel, char* deviceName, const char* /*reserved*/, uint8_t* baudCode) {
  if (!deviceName || !baudCode) return kDeviceMissingArgument;
  // A repeated login may find the host at a raised rate. Both login paths rely on starting from
  // 9600.
  if (channel.baudRate() != kInstrumentBaud) {
    int32_t rc = channel.DSHostBaud(kInstrumentBaud);
    if (rc < 0) {
      channel.Log(kLogDetail, "DeviceLogin: host reports it can't change baud (error %d)", rc);
      return kDeviceNotListening;
    }
  }
  int32_t rc;
  if (channel.onRadio()) {
    rc = radioLogin(channel, deviceName);
    if (rc > 0) *baudCode = kBaudCode9600;
  } else {
    if (*baudCode >= kBaudCodeCount) return kDeviceInvalidValue;
    rc = serialLogin(channel, baudCode);
  }
  if (rc < 0) return rc;
  channel.Log(kLogDetail, "DeviceLogin communicating with a device running %s at %d baud",
              channel.settings.versionText, channel.baudRate());
  return 1;
}

// Each pass is a whole DeviceCommand, which itself repeats on silence, so 3 tries can mean 9
// writes. The loop ends early on "OK", on an answer with neither "OK" nor a prompt, or on silence
// when 9600 was asked for; other failures use up the passes.
int32_t SetBaudCommand(Humo_Protocol& channel, int32_t rate) {
  if (!channel.settings.newFirmware) {
    channel.Log(kLogDetail, "SetBaudCommand: device (%s) can't change baud rate", channel.settings.deviceName);
    return kDeviceUnsupported;
  }
  int32_t number = InstrumentBaudNumber(rate);
  int32_t instrumentRate = rate;
  // A rate without a number turns into a request for 9600 that still returns 1. A caller that
  // moves the host afterwards must rule such rates out first, as serialLogin does.
  if (number < 0) {
    channel.Log(kLogDetail, "SetBaudCommand: unsupported baud rate %d, using 9600", rate);
    number = 0;
    instrumentRate = kInstrumentBaud;
  }
  char command[32];
  std::snprintf(command, sizeof command, "set -baud %d\r", number);

  const uint32_t start = channel.DSMilliseconds();
  int32_t result = kDeviceNoAnswer;
  for (uint32_t attempt = 0; attempt < channel.tries; ++attempt) {
    char answer[32] = {};
    uint32_t size = sizeof answer;
    int32_t rc = DeviceCommand(channel, command, 'K', kCommandAnswerMs, answer, &size, nullptr);
    const int elapsed = static_cast<int>(channel.DSMilliseconds() - start);
    if (rc > 0) {
      if (AnswerContains(answer, "OK")) {
        channel.Log(kLogDetail, "SetBaudCommand set device baud rate to %d (%d ms)", instrumentRate, elapsed);
        result = 1;
        break;
      }
      if (AnswerContains(answer, "\r>")) {
        result = kDeviceBadAnswer;
        channel.Log(kLogDetail, "SetBaudCommand failed (heard prompt): trying again (%d ms)", elapsed);
        continue;
      }
      channel.Log(kLogDetail, "SetBaudCommand failed: heard: %s (%d ms)", answer, elapsed);
      result = kDeviceBadAnswer;
      break;
    }
    if (rc == kDeviceNoAnswer) {
      if (rate == kInstrumentBaud) {
        result = 1;
        break;
      }
      result = kDeviceNoAnswer;
      if (channel.baudRate() == kInstrumentBaud) channel.DSPause(kCommandAnswerMs);
      continue;
    }
    result = rc;
  }
  if (result < 0) {
    channel.Log(kLogFailure, "SetBaudCommand failed with error %d (%d ms)", result,
                static_cast<int>(channel.DSMilliseconds() - start));
  }
  // Runs after failure as well as success, so whatever the caller does next to the line comes at
  // least this much later.
  channel.DSPause(kBaudSettlePauseMs);
  return result;
}

int32_t DisconnectDevice(Humo_Protocol& channel, int skipLogout) {
  if (!channel.connected()) return 0;
  int32_t result = kDeviceNoAnswerLastTry;
  if (!channel.onRadio()) {
    // Has to go out while the host is still at the raised rate. The disconnect goes on whatever
    // this returns.
    if (channel.baudRate() != kInstrumentBaud) SetBaudCommand(channel, kInstrumentBaud);
    result = 1;
  } else if (skipLogout) {
    result = 1;
  } else {
    char login[32];
    std::snprintf(login, sizeof login, "login %s\r", channel.settings.deviceName);
    char* answer = channel.answerBuffer();
    for (uint32_t attempt = 0; attempt < channel.tries; ++attempt) {
      channel.DSPurge(1);
      answer[0] = '\0';
      channel.DSWrite("logout\r", 7, nullptr);
      EchoCommand(channel, "logout\r");
      channel.DSPause(kLogoutPauseMs);
      channel.DSWrite(login, static_cast<uint32_t>(std::strlen(login)), nullptr);
      EchoCommand(channel, login);
      uint32_t count = 0;
      channel.DSRead(answer, kLogoutAnswerSize, &count);
      answer[count] = '\0';
      EchoAnswer(channel, login, answer);
      // Silence after the login line is taken as logged out; a single byte leads to another pass.
      // If no pass hears silence, the result stays -22.
      if (count == 0) {
        result = 1;
        break;
      }
      channel.Log(kLogDetail, "DisconnectDevice: Device didn't disconnect, retrying");
    }
  }
  // Cleared only now, because the login line above needs the device name from the record.
  ClearSettingsRecord(&channel.settings);
  channel.resets = 0;

  if (!channel.options.keepPortOpen) {
    closeConnection(channel);
  } else {
    // ConnectDevice does not reopen a connected channel, so a port that stays open must be back at
    // 9600. If the host cannot do that, the port is closed after all.
    int32_t rc = channel.DSHostBaud(kInstrumentBaud);
    if (rc < 0) {
      closeConnection(channel);
      channel.Log(kLogFailure, "DisconnectDevice: Error setting host baud rate; can't keep port open (error %d)", rc);
    }
  }
  if (result > 0) channel.Log(kLogDetail, "DisconnectDevice successful");
  return result;
}
