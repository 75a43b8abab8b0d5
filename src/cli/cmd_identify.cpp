// orvabsl-cli identify --port P [--tries N] [--baud CODE]: connects to the
// instrument on a serial port as an update does, identifies it (moving to
// the rate of the baud code when the instrument can), prints what it is and
// disconnects.
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "channel_codes.h"
#include "cli_commands.h"
#include "device_settings_record.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "trait.h"

namespace {

// The member defaults apply when an option isn't given. Port has none, but the parser refuses the
// command without --port.
struct IdentifyOptions {
  std::string port;
  uint32_t tries = kDefaultSerialTries;
  int baudCode = kBaudCode9600;
};

// Digits is a least width: shorter values are padded with zeros and longer ones print in full, so
// hex(0x2A, 4) gives 0x002A. The longest result, 0x and eight digits with the closing null, is 11
// characters and fits the buffer.
std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// What a failed identification means to the user.
std::string failureText(int32_t code) {
  switch (code) {
    case kDeviceNotListening: return "no instrument answers on this port";
    case kDeviceLoaderAnswered:
    case kDeviceLoaderPrompt: return "the instrument is running its bootstrap loader, not its firmware";
    case kProtocolNotSupported:
      return "the answer was not one of an instrument this updater supports (or the commands were echoed back: "
             "is a relay active?)";
    case kDeviceRelayActive: return "the commands are echoed back (is a relay active?)";
    case kDeviceRefused: return "the instrument refused the command";
    case kDeviceInvalidValue: return "invalid option value";
    default: break;
  }
  // Codes from -1 to -4095 that the switch didn't name are taken as negated system error numbers,
  // so the sign is turned for strerror. The two device codes are kept out because strerror would
  // give them an unrelated system text; they get the general one below.
  if (code < 0 && code > -4096 && code != kDeviceNoAnswer && code != kDeviceOutOfMemory) {
    return std::string("cannot use the port: ") + std::strerror(-code);
  }
  return "identification failed";
}

int RunIdentify(CliContext& context, const IdentifyOptions& options) {
  Orva_protocol session(&context.log(), kDefaultAccessCode, context.clock());
  InstrumentIdentity found{};
  const int32_t result =
      session.DPConnect(options.port.c_str(), static_cast<uint8_t>(options.baudCode), options.tries, &found);
  // Only a negative result is a failure here. The session is disconnected on this path too, before
  // the failure is reported.
  if (result < 0) {
    session.DPDisconnect(false);
    const std::string message =
        "cannot identify the instrument on " + options.port + " (error " + std::to_string(result) + "): " +
        failureText(result);
    return context.Fail(result, message);
  }

  // Settings and rate are copied while the session is still connected, and the report below is
  // built from these copies after the disconnect. The rate is read after DPConnect because
  // connecting may have changed it.
  const DeviceSettingsRecord identity = session.channel.settings;
  const int32_t rate = session.channel.baudRate();
  bool traitRead = false;
  uint32_t trait = 0;
  // The trait is asked for only when the capability mask has its bit, and it needs the open
  // connection, so it comes before DPDisconnect. A failed read doesn't fail the command: traitRead
  // stays false and the trait is left out of both the JSON report and the text.
  if (identity.capabilityMask & kCapReadTrait) traitRead = TraitCommand(session.channel, &trait, 0) > 0;
  session.DPDisconnect(false);

  nlohmann::json report{
      {"port", options.port},
      {"class", identity.deviceClass},
      {"class_name", identity.className},
      {"version_text", identity.versionText},
      {"version", identity.version},
      {"new_firmware", identity.newFirmware != 0},
      {"capabilities", identity.capabilityMask},
      {"baud", rate},
  };
  std::ostringstream text;
  text << "Port:          " << options.port << '\n'
       << "Class:         " << int(identity.deviceClass) << " (" << identity.className << ")\n"
       << "Version:       " << (identity.versionText[0] ? identity.versionText : "(none)") << " (" << identity.version
       << ")\n"
       << "New firmware:  " << (identity.newFirmware ? "yes" : "no") << '\n'
       << "Capabilities:  " << hex(identity.capabilityMask, 8) << '\n';
  if (traitRead) {
    report["trait"] = trait;
    text << "Trait:         " << hex(trait, 4) << ((trait & kTraitRadio) ? " (radio" : " (no radio")
         << ((trait & kTraitCellular) ? ", cellular modem)" : ")") << '\n';
  }
  text << "Rate:          " << rate << " baud\n";
  // The result handed on is that of the connection; the trait read has no part in it.
  return context.Finish(result, report, text.str());
}

}  // namespace

// The parser keeps references to the option fields and fills them after this function has
// returned. The shared pointer held by the returned function keeps them alive until the command
// runs.
CliRun SetupIdentifyCommand(CLI::App& command) {
  auto options = std::make_shared<IdentifyOptions>();
  command.add_option("--port", options->port, "the serial port (a name under /dev or a path)")
      ->required()
      ->type_name("P");
  command.add_option("--tries", options->tries, "attempts per command (default 3)")
      ->check(CLI::Range(1, static_cast<int>(kMaxTries)))
      ->type_name("N");
  // The range check runs while parsing, so RunIdentify gets only a code below kBaudCodeCount and
  // can narrow it to a byte for DPConnect.
  command.add_option("--baud", options->baudCode,
                     "baud code to move to after identification: 2 9600 (default), 3 19200, 4 38400, 5 57600, "
                     "6 115200, 7 230400, 8 460800")
      ->check(CLI::Range(0, kBaudCodeCount - 1))
      ->type_name("CODE");
  return [options](CliContext& context) { return RunIdentify(context, *options); };
}
