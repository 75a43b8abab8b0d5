/*
 * Takes a channel through connecting, changing its rate and disconnecting, and checks device names
 * and channel options on the side. A connection test scripts the instrument with play(), fills the
 * parameters with params(), then calls ConnectDevice and DisconnectDevice. What happened is read
 * from three places: the channel's state, the peer's commands and rate, and the log. Channel and
 * peer share a virtual clock. The tests of names and options need no port and build their own
 * channels without a log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "channel_codes.h"
#include "channel_fixture.h"
#include "connection.h"
#include "device_command.h"
#include "device_name.h"
#include "radio_login.h"

namespace {

// Indexed by the instrument's own rate number. The host's baud codes count differently: code 1 is
// 1200, code 2 is 9600 and code 4 is 38400, which is number 2 here.
const int kInstrumentRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

// A serial instrument with new firmware. It changes its rate after confirming
// "set -baud" with "OK" unless `refuseBaud`.
ScriptedPeer::Responder SerialInstrument(std::string version, bool refuseBaud = false) {
  return [version, refuseBaud](const std::string& command) -> PeerReply {
    if (command == "get -ver\r") return Prompted(version);
    int number = -1;
    // A number outside the table is answered with "ERROR" and never used as an index.
    if (std::sscanf(command.c_str(), "set -baud %d\r", &number) == 1 && number >= 0 && number <= 6) {
      // The refusal returns before a new rate is set, so the peer stays where it was.
      if (refuseBaud) return Prompted("ERROR");
      PeerReply reply(Prompted("OK"));
      reply.switchToRate = kInstrumentRates[number];
      return reply;
    }
    return Prompted("ERROR");
  };
}

class ConnectionTest : public ChannelTest {};

TEST_F(ConnectionTest, Tl30MovesToAFasterRateAndBack) {
  play(SerialInstrument("TL30 2.05"));
  ConnectionParams p = params(kConnectionSerial, 4);
  ASSERT_EQ(ConnectDevice(channel, &p), 1);
  EXPECT_EQ(p.baudCode, 4);
  EXPECT_EQ(channel.baudRate(), 38400);
  EXPECT_EQ(peer.rate(), 38400);
  EXPECT_EQ(peer.count("set -baud 2\r"), 1u);
  EXPECT_TRUE(logged("DeviceLogin communicating with a device running TL30 2.05 at 38400 baud"));

  // Host and instrument understand each other at the new rate.
  EXPECT_GT(DeviceCommand(channel, "get -ver\r", '>', 360, nullptr, nullptr, nullptr), 0);

  // Disconnecting sends the instrument back to 9600, number 0, before the port closes; the next
  // connection opens at 9600 and would otherwise not be understood.
  EXPECT_EQ(DisconnectDevice(channel, 0), 1);
  EXPECT_EQ(peer.count("set -baud 0\r"), 1u);
  EXPECT_EQ(peer.rate(), 9600);
  EXPECT_FALSE(channel.isOpen());
  EXPECT_FALSE(channel.connected());
  EXPECT_EQ(channel.settings.version, 0);
  EXPECT_TRUE(logged("DisconnectDevice successful"));
  EXPECT_EQ(peer.count("<garbled>"), 0u);
}

TEST_F(ConnectionTest, RatesThatCannotBeAgreedStayAt9600) {
  struct Case {
    const char* name;
    std::string version;
    bool refuseBaud;
    uint8_t baudCode;
    size_t baudCommands;
    const char* message;
  };
  // A refused change costs one command. In the other cases no command is sent: 1200 has no number
  // in the instrument's table, TL3B 2.04 lacks the capability, and 9600 is already in use.
  const Case cases[] = {
      {"refused change", "TL30 2.05", true, 4, 1, "DeviceLogin: device didn't change baud rate (error -34)"},
      {"1200 has no instrument number", "TL30 2.05", false, 1, 0,
       "DeviceLogin: device can't use 1200 baud, staying at 9600 baud"},
      {"no baud capability", "TL3B 2.04", false, 4, 0, nullptr},
      {"9600 asked", "TL30 2.05", false, 2, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(SerialInstrument(c.version, c.refuseBaud));
    ConnectionParams p = params(kConnectionSerial, c.baudCode);
    // With a single try, the number of "set -baud" commands is exact.
    channel.options.serialTries = 1;
    // Failing to agree on a rate doesn't fail the connection; it goes on at 9600.
    ASSERT_EQ(ConnectDevice(channel, &p), 1);
    // The code in the caller's parameters is overwritten with the rate really in use, so the
    // caller must not assume its request was met.
    EXPECT_EQ(p.baudCode, kBaudCode9600);
    EXPECT_EQ(channel.baudRate(), 9600);
    EXPECT_EQ(peer.rate(), 9600);
    size_t baudCommands = 0;
    // The comparison adds 1 for each command that starts with "set -baud", whatever number
    // follows.
    for (const std::string& command : peer.commands()) baudCommands += command.rfind("set -baud", 0) == 0;
    EXPECT_EQ(baudCommands, c.baudCommands);
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
    EXPECT_EQ(DisconnectDevice(channel, 0), 1);
    EXPECT_EQ(peer.count("<garbled>"), 0u);
  }
}

TEST_F(ConnectionTest, ConnectRejectsKindsAndCodesAfterClearingTheRecord) {
  struct Case {
    uint8_t kind;
    uint8_t baudCode;
    int32_t result;
  };
  // The last case has a valid kind but a baud code out of range, so both are checked before the
  // port is opened.
  const Case cases[] = {
      {50, 0, kDeviceMissingArgument}, {0, 0, kDeviceInvalidValue},     {20, 0, kDeviceNotInThisBuild},
      {40, 0, kDeviceNotInThisBuild},  {120, 0, kDeviceNotInThisBuild}, {kConnectionSerial, 9, kDeviceInvalidValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // Leftovers of an earlier connection are planted here. They must be gone even when the new one
    // is rejected, or a caller could take the old version for the current one.
    channel.settings.version = 138;
    channel.resets = 3;
    ConnectionParams p = params(c.kind, c.baudCode);
    EXPECT_EQ(ConnectDevice(channel, &p), c.result);
    EXPECT_EQ(channel.settings.version, 0);
    EXPECT_EQ(channel.resets, 0);
    EXPECT_FALSE(channel.isOpen());
  }
  EXPECT_EQ(ConnectDevice(channel, nullptr), kDeviceMissingArgument);
}

TEST_F(ConnectionTest, NobodyOnTheSerialPort) {
  // An empty reply means the instrument stays silent.
  play([](const std::string&) -> PeerReply { return ""; });
  channel.options.serialTries = 2;
  ConnectionParams p = params(kConnectionSerial);
  EXPECT_EQ(ConnectDevice(channel, &p), kDeviceNotListening);
  // A failed login closes the port that the same call had opened.
  EXPECT_FALSE(channel.isOpen());
  EXPECT_FALSE(channel.connected());
  EXPECT_TRUE(logged("DeviceLogin: nothing is listening over the serial port"));
}

TEST_F(ConnectionTest, MissingPortIsTheSystemError) {
  ConnectionParams p = params(kConnectionSerial);
  p.portName = dir.file("no-such-port");
  // A port that can't be opened returns the negated system error, unlike the channel's own codes.
  EXPECT_EQ(ConnectDevice(channel, &p), -ENOENT);
  EXPECT_FALSE(channel.connected());
}

TEST_F(ConnectionTest, KeptPortIsReused) {
  play(SerialInstrument("HR 1.38"));
  // With this option a disconnect ends the session and clears the settings, but leaves the port
  // open and the channel connected.
  channel.options.keepPortOpen = 1;
  ConnectionParams p = params(kConnectionSerial);
  ASSERT_EQ(ConnectDevice(channel, &p), 1);
  EXPECT_EQ(DisconnectDevice(channel, 0), 1);
  EXPECT_TRUE(channel.isOpen());
  EXPECT_TRUE(channel.connected());
  EXPECT_EQ(channel.settings.deviceClass, 0);

  // The log is deleted between the two connections, so finding no "DSOpen" in it speaks for the
  // second one alone.
  std::remove(logPath.c_str());
  ASSERT_EQ(ConnectDevice(channel, &p), 1);
  EXPECT_FALSE(logged("DSOpen"));
  // The instrument is identified again even on a kept port, because the disconnect cleared its
  // version.
  EXPECT_EQ(channel.settings.version, 138);
}

TEST_F(ConnectionTest, SetBaudCommandAnswers) {
  struct Case {
    const char* name;
    int32_t rate;
    std::string reply;
    uint8_t newFirmware;
    int32_t result;
    std::string command;  // "" when none may be sent
    const char* message;
  };
  // Silence counts as success when 9600 is asked but is kDeviceNoAnswer at 38400. A prompt without
  // "OK" is a bad answer, not a confirmation. 1200 is replaced by 9600 and so sends number 0. Old
  // firmware is turned away before anything is sent.
  const Case cases[] = {
      {"confirmed", 38400, "\rOK\r>", 1, 1, "set -baud 2\r", "SetBaudCommand set device baud rate to 38400"},
      {"9600 heard nothing", 9600, "", 1, 1, "set -baud 0\r", nullptr},
      {"1200 is taken as 9600", 1200, "\rOK\r>", 1, 1, "set -baud 0\r",
       "SetBaudCommand: unsupported baud rate 1200, using 9600"},
      {"prompt without OK", 38400, "\r>", 1, kDeviceBadAnswer, "set -baud 2\r",
       "SetBaudCommand failed (heard prompt): trying again"},
      {"something else", 38400, "\rNAK", 1, kDeviceBadAnswer, "set -baud 2\r", "SetBaudCommand failed: heard: \rNAK"},
      {"refused", 38400, Prompted("ERROR"), 1, kDeviceRefused, "set -baud 2\r",
       "SetBaudCommand failed with error -34"},
      {"silence", 38400, "", 1, kDeviceNoAnswer, "set -baud 2\r", "SetBaudCommand failed with error -21"},
      {"old firmware", 38400, "\rOK\r>", 0, kDeviceUnsupported, "", "SetBaudCommand: device (LOG1) can't change baud rate"},
  };
  // One try per exchange, so a failing case sends its command once. No login takes place, which is
  // why the firmware flag and the device name are set by hand for each case.
  openAs(kConnectionSerial, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reply = c.reply;
    play([reply](const std::string&) -> PeerReply { return reply; });
    channel.settings.newFirmware = c.newFirmware;
    std::strcpy(channel.settings.deviceName, "LOG1");
    EXPECT_EQ(SetBaudCommand(channel, c.rate), c.result);
    // The whole list is compared, which works because play() starts a fresh instrument with an
    // empty list for each case.
    EXPECT_EQ(peer.commands(), c.command.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.command});
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
  }
}

TEST(DeviceNameTest, Rules) {
  struct Case {
    const char* name;
    int32_t result;
  };
  // The order of the checks decides which code a name with several faults gets. "ab cdefgh" has
  // nine characters and a space, and its length is reported. Among characters the first bad one
  // counts: "\xc3" comes before the space and gives kDeviceNameHighByte.
  const Case cases[] = {
      {"COM1", 1},
      {"Set", 1},  // command words are compared case-sensitively
      {"a-b_c.9", 1},
      {nullptr, kDeviceNameEmpty},
      {"", kDeviceNameEmpty},
      {"123456789", kDeviceNameTooLong},
      {"ab cdefgh", kDeviceNameTooLong},  // length is checked before characters
      {"OK", kDeviceNameReservedWord},
      {"set", kDeviceNameReservedWord},
      {"teltst", kDeviceNameReservedWord},
      {"ERROR", kDeviceNameReservedWord},
      {"a b", kDeviceNameBadCharacter},
      {"a\tb", kDeviceNameBadCharacter},
      {"a\x7f", kDeviceNameBadCharacter},
      {"a\xff", kDeviceNameBadCharacter},
      {"a?", kDeviceNameReservedCharacter},
      {"a\\b", kDeviceNameReservedCharacter},
      {"a|b", kDeviceNameReservedCharacter},
      {"a,b", kDeviceNameReservedCharacter},
      {"a\"b", kDeviceNameReservedCharacter},
      {"caf\xc3\xa9", kDeviceNameHighByte},
      {"\xc3\xa9 ", kDeviceNameHighByte},  // characters are checked in order
  };
  for (const Case& c : cases) {
    // A null name can't be streamed as text, so a placeholder is printed.
    EXPECT_EQ(CheckDeviceName(c.name), c.result) << (c.name ? c.name : "(none)");
  }
}

TEST(ConfigureChannelTest, ValidatesAndFillsDefaults) {
  struct Case {
    ChannelOptions options;
    int32_t result;
  };
  // The values are positional. 12 is the most allowed for either number of tries, the fifth value
  // runs from 0 to 3 and the sixth goes up to 30000; the last case sits on these upper limits.
  const Case cases[] = {
      {{0, 13, 5, 0, 0, 0}, kDeviceInvalidValue},
      {{0, 3, 13, 0, 0, 0}, kDeviceInvalidValue},
      {{0, 3, 5, 0, 4, 0}, kDeviceInvalidValue},
      {{0, 3, 5, 0, -1, 0}, kDeviceInvalidValue},
      {{0, 3, 5, 0, 0, 30001}, kDeviceInvalidValue},
      {{1, 12, 1, 1, 3, 30000}, 1},
  };
  for (const Case& c : cases) {
    Humo_Protocol channel(nullptr);
    // A copy is passed because ConfigureChannel writes defaults back into the structure.
    ChannelOptions o = c.options;
    EXPECT_EQ(ConfigureChannel(channel, &o, 1), c.result);
  }

  Humo_Protocol channel(nullptr);
  channel.connection.connectionKind = kConnectionRadio;
  // Zero tries ask for the default, 3 for serial and 5 for radio. The channel's kind is set to
  // radio beforehand, so its working `tries` becomes the radio number.
  ChannelOptions o{0, 0, 0, 0, 0, 0};
  ASSERT_EQ(ConfigureChannel(channel, &o, 1), 1);
  EXPECT_EQ(o.serialTries, 3u);
  EXPECT_EQ(o.radioTries, 5u);
  EXPECT_EQ(channel.tries, 5u);
  ChannelOptions out{};
  // With 0 as the last argument the call reads the channel's options into `out`; with 1 it sets
  // them.
  ASSERT_EQ(ConfigureChannel(channel, &out, 0), 1);
  EXPECT_EQ(out.radioTries, 5u);
  EXPECT_EQ(ConfigureChannel(channel, nullptr, 1), kDeviceMissingArgument);
}

TEST(ChannelConstructionTest, StartsClosedWithDefaultTries) {
  Humo_Protocol channel(nullptr);
  EXPECT_EQ(channel.status, 1);
  EXPECT_EQ(channel.options.serialTries, 3u);
  EXPECT_EQ(channel.options.radioTries, 5u);
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(channel.baudRate(), 0);
  EXPECT_FALSE(channel.connected());
  EXPECT_STREQ(channel.answerBuffer(), "");
  // Disconnecting a channel that was never connected returns 0, distinct from the 1 of a real
  // disconnect.
  EXPECT_EQ(DisconnectDevice(channel, 0), 0);
}

}  // namespace

namespace {

TEST_F(ConnectionTest, DestroyingAConnectedChannelPutsTheInstrumentBack) {
  play(SerialInstrument("TL30 2.05"));
  {
    // The inner block ends this channel's life before the checks, so its destructor has to bring
    // the instrument back. It shares the log and the clock with the fixture.
    Humo_Protocol other(&log, &clock);
    // Set on purpose: the destructor must close the port even though the option would keep it open
    // after an ordinary disconnect.
    other.options.keepPortOpen = 1;
    ConnectionParams p = params(kConnectionSerial, 4);
    ASSERT_EQ(ConnectDevice(other, &p), 1);
    EXPECT_EQ(peer.rate(), 38400);
  }
  EXPECT_EQ(peer.rate(), 9600);
  // The port was closed although it was to be kept open: it can be taken again.
  EXPECT_EQ(channel.DSOpen(peer.port(), 9600), 1);
}

TEST_F(ConnectionTest, DebugEchoShowsTrafficButNoSecrets) {
  openAs(kConnectionSerial, 1);
  // The secret appears in both directions, once in a command and once in an answer, so hiding it
  // in only one of them would fail.
  play([](const std::string& command) -> PeerReply {
    return command == "get -passwd\r" ? Prompted("s3cret") : Prompted("HR 1.38");
  });
  channel.options.debugEchoMode = 3;
  // The echo goes to the error stream, which is captured around the three exchanges.
  testing::internal::CaptureStderr();
  DeviceCommand(channel, "get -ver\r", '>', 360, nullptr, nullptr, nullptr);
  DeviceCommand(channel, "set -passwd hunter2\r", '>', 360, nullptr, nullptr, nullptr);
  DeviceCommand(channel, "get -passwd\r", '>', 360, nullptr, nullptr, nullptr);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("get -ver\r\rHR 1.38\r>"), std::string::npos) << shown;
  // The command stays recognisable while its argument is replaced by asterisks.
  EXPECT_NE(shown.find("set -passwd ****"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;

  // Mode 0 turns the echo off, so the same exchange shows nothing.
  channel.options.debugEchoMode = 0;
  testing::internal::CaptureStderr();
  DeviceCommand(channel, "get -ver\r", '>', 360, nullptr, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
