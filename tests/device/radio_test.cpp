/*
 * Checks radio work over a device channel against a scripted peer: configuring a radio module with
 * AT commands, reading and writing a logger's radio parameters and trait, and finding, waking and
 * logging in to an instrument. Table turns a map of commands into the peer's answers, and Identify
 * stores what the channel should know of the device, so a case is mostly one row of data.
 * RadioTest opens a serial line before each test, while RadioLoginTest leaves opening to
 * ConnectDevice or to the test. Results are judged by return code, by the request bits left set,
 * by the commands heard and by the log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <tuple>

#include "channel_codes.h"
#include "channel_fixture.h"
#include "connection.h"
#include "device_classes.h"
#include "radio_login.h"
#include "radio_module.h"
#include "trait.h"

namespace {

// Answers from a table of commands; anything else is silence.
ScriptedPeer::Responder Table(std::map<std::string, std::string> answers) {
  // The map is captured by value, so the peer keeps its own copy after Table returns. A test that
  // edits its map afterwards must play it again for the change to count.
  return [answers](const std::string& command) -> PeerReply {
    auto it = answers.find(command);
    return it == answers.end() ? std::string() : it->second;
  };
}

// A radio module with its AT commands, channel 3 and sub-channel 0x1F.
std::map<std::string, std::string> RadioModule() {
  // Holds the writing forms ("ATHP3") beside the reading forms ("ATHP"), so a test makes one step
  // fail by replacing one entry. The sub-channel travels in hexadecimal: "1F" is 0x1F, or 31.
  return {{"+++", "OK\r"},      {"ATHP3\r", "OK\r"}, {"ATDT1F\r", "OK\r"}, {"ATWR\r", "OK\r"},
          {"ATCN\r", "OK\r"},   {"ATHP\r", "3\r"},   {"ATDT\r", "1F\r"},   {"ATVR\r", "1A2B\r"}};
}

// Sets the device by hand instead of asking for its version line. The record is cleared first so
// that nothing of an earlier case remains, and SetCapabilities runs last because it needs the
// class, firmware flag and version stored before it. Versions are in hundredths: 205 is 2.05.
void Identify(Humo_Protocol& channel, int8_t deviceClass, uint8_t newFirmware, int32_t version) {
  ClearSettingsRecord(&channel.settings);
  channel.settings.deviceClass = deviceClass;
  channel.settings.newFirmware = newFirmware;
  channel.settings.version = version;
  SetCapabilities(&channel.settings);
}

class RadioTest : public ChannelTest {
 protected:
  // With one try per exchange a command that gets no useful answer is not repeated, which keeps
  // the expected command lists exact.
  void SetUp() override { openAs(kConnectionSerial, 1); }
  std::vector<std::string> heard() const { return peer.commands(); }
};

using Commands = std::vector<std::string>;

// The request bits name the parameters: 0x400 is the channel and 0x800 the sub-channel. On return
// only the confirmed ones are still set. The second number in the failure message adds up the
// steps that failed, 1 for the channel, 2 for the sub-channel and 8 for the save, so all three
// give 11. A failed save alone makes the result partial but leaves both bits set.
TEST_F(RadioTest, Rq2ConfigWritesAndSaves) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> overrides;
    int32_t result;
    uint32_t bits;
    const char* message;
  };
  const Case cases[] = {
      {"all confirmed", {}, 1, 0xC00, "Rq2Config saved configuration"},
      {"channel not confirmed", {{"ATHP3\r", "NAK"}}, kDevicePartial, 0x800,
       "Rq2Config failed with error -35 and 1"},
      {"save not confirmed", {{"ATWR\r", "NAK"}}, kDevicePartial, 0xC00, "Rq2Config failed with error -35 and 8"},
      {"nothing confirmed", {{"ATHP3\r", "NAK"}, {"ATDT1F\r", "NAK"}, {"ATWR\r", "NAK"}}, 0, 0,
       "Rq2Config failed with error 0 and 11"},
      {"no command mode", {{"+++", "NAK"}}, kDeviceNoCommandMode, 0,
       "Rq2Config failed to get into AT command mode: -23"},
      {"command mode not left", {{"ATCN\r", "NAK"}}, kDeviceUnsupported, 0xC00,
       "Rq2Config failed to get out of AT command mode: -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with an empty log, so an expected message cannot be one left by the case
    // before.
    std::remove(logPath.c_str());
    auto answers = RadioModule();
    for (const auto& [command, answer] : c.overrides) answers[command] = answer;
    play(Table(answers));
    int32_t rch = 3, rsch = 0x1F;
    uint32_t bits = 0xC00;
    EXPECT_EQ(Rq2Config(channel, &rch, &rsch, nullptr, 1, &bits), c.result);
    EXPECT_EQ(bits, c.bits);
    EXPECT_TRUE(logged(c.message)) << logText();
  }
  // The module is always asked to leave its command mode once it entered it.
  EXPECT_EQ(heard(), (Commands{"+++", "ATHP3\r", "ATDT1F\r", "ATWR\r", "ATCN\r"}));
}

// Reading adds a third request bit, 0x1000 for the module's version. All three make 0x1C00, and a
// value that cannot be read takes its bit away: without the sub-channel, 0x1C00 less 0x800 leaves
// 0x1400. Some bits lost gives kDevicePartial, all bits lost gives kDeviceBadAnswer.
TEST_F(RadioTest, Rq2ConfigReads) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> overrides;
    int32_t result;
    uint32_t bits;
  };
  const Case cases[] = {
      {"all found", {}, 1, 0x1C00},
      {"no sub-channel value", {{"ATDT\r", "xyz\r"}}, kDevicePartial, 0x1400},
      {"no version", {{"ATVR\r", "\r"}}, kDevicePartial, 0xC00},
      // Nothing read is a failure, never an empty success.
      {"nothing found", {{"ATHP\r", "xyz\r"}, {"ATDT\r", "xyz\r"}, {"ATVR\r", "\r"}}, kDeviceBadAnswer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answers = RadioModule();
    for (const auto& [command, answer] : c.overrides) answers[command] = answer;
    play(Table(answers));
    int32_t rch = -1, rsch = -1;
    char version[9] = "x";
    uint32_t bits = 0x1C00;
    EXPECT_EQ(Rq2Config(channel, &rch, &rsch, version, 0, &bits), c.result);
    EXPECT_EQ(bits, c.bits);
    // A value is compared only when its bit survived; for a cleared bit the test demands nothing
    // of the variable.
    if (bits & 0x400) {
      EXPECT_EQ(rch, 3);
    }
    if (bits & 0x800) {
      EXPECT_EQ(rsch, 0x1F);
    }
    if (bits & 0x1000) {
      EXPECT_STREQ(version, "1A2B");
    }
  }
}

// The version is asked for first and decides whether the rest is worth asking: "No Radio" or a
// version starting with 00 ends the read with no channel query at all. Empty answers are less
// definite, so the channel is still asked for, three times, before the result is 0. A channel of 7
// is also asked for three times and then dropped from the bits, while the result stays 1. In the
// partial case the log names the lost setting by its bit, 2048 being 0x800.
TEST_F(RadioTest, LoggerRadioParameters) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> answers;
    int32_t result;
    uint32_t bits;
    size_t channelQueries;
    const char* message;
    const char* absent;
  };
  const std::string rver = Prompted("OK\r1A2B"), rch = Prompted("OK\r3"), rsch = Prompted("OK\r1F");
  const Case cases[] = {
      {"all found", {{"get -rver\r", rver}, {"get -rch\r", rch}, {"get -rsch\r", rsch}}, 1, 0x1C00, 1,
       "MSRadioCommand found rsch 31", nullptr},
      {"channel 7 is not taken",
       {{"get -rver\r", rver}, {"get -rch\r", Prompted("OK\r7")}, {"get -rsch\r", rsch}}, 1, 0x1800, 3, nullptr,
       "MSRadioCommand failed"},
      {"No Radio", {{"get -rver\r", Prompted("No Radio")}, {"get -rch\r", rch}}, kDeviceNoRadio, 0, 0,
       "MSRadioCommand couldn't find a radio", "MSRadioCommand failed"},
      {"version 00..", {{"get -rver\r", Prompted("OK\r0000")}, {"get -rch\r", rch}}, kDeviceNoRadio, 0, 0,
       "MSRadioCommand couldn't find a radio", nullptr},
      {"empty answers", {{"get -rver\r", "\r\r>"}, {"get -rch\r", "\r\r>"}, {"get -rsch\r", "\r\r>"}}, 0, 0, 3,
       "MSRadioCommand couldn't find a radio", nullptr},
      {"sub-channel missing", {{"get -rver\r", rver}, {"get -rch\r", rch}, {"get -rsch\r", Prompted("OK\r")}},
       kDevicePartial, 0x1400, 1, "MSRadioCommand failed with error -35 setting 2048", nullptr},
  };
  Identify(channel, kClassTl30, 1, 205);
  // Raises the single try of the fixture to three, which is where the three channel queries in the
  // table come from.
  channel.tries = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    play(Table(c.answers));
    int32_t radioChannel = -1, subChannel = -1;
    char version[9] = {};
    uint32_t bits = 0x1C00;
    EXPECT_EQ(MSRadioCommand(channel, &radioChannel, &subChannel, version, 0, &bits), c.result);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(peer.count("get -rch\r"), c.channelQueries);
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
    if (c.absent) {
      EXPECT_FALSE(logged(c.absent)) << logText();
    }
  }
}

// Each parameter is confirmed separately, and the bits left tell which one was. A Tl3 must answer
// OK twice: its channel answer "OK\r\rOK" passes and leaves 0x400, while the single OK for the
// sub-channel, enough on a Tl30, does not count.
TEST_F(RadioTest, LoggerRadioWrites) {
  struct Case {
    const char* name;
    int8_t deviceClass;
    std::map<std::string, std::string> answers;
    int32_t result;
    uint32_t bits;
  };
  const Case cases[] = {
      {"Tl30 confirms", kClassTl30, {{"set -rch 3\r", Prompted("OK")}, {"set -rsch 1F\r", Prompted("OK")}}, 1, 0xC00},
      {"Tl3 needs two OKs", kClassTl3, {{"set -rch 3\r", Prompted("OK\r\rOK")}, {"set -rsch 1F\r", Prompted("OK")}},
       kDevicePartial, 0x400},
      {"No Radio for the channel", kClassTl30,
       {{"set -rch 3\r", Prompted("No Radio")}, {"set -rsch 1F\r", Prompted("OK")}}, kDevicePartial, 0x800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(Table(c.answers));
    Identify(channel, c.deviceClass, 1, 205);
    int32_t radioChannel = 3, subChannel = 0x1F;
    uint32_t bits = 0xC00;
    EXPECT_EQ(MSRadioCommand(channel, &radioChannel, &subChannel, nullptr, 1, &bits), c.result);
    EXPECT_EQ(bits, c.bits);
  }
}

TEST_F(RadioTest, RadioParametersElsewhere) {
  uint32_t bits = 0x1C00;
  int32_t rch = 0, rsch = 0;
  char version[9] = "x";

  // A device without radio commands clears the caller's bits as well as returning an error, so a
  // caller that looks only at the bits sees nothing found. The bits themselves are required: a
  // null pointer is refused.
  Identify(channel, kClassHandRead, 1, 138);  // no radio commands
  EXPECT_EQ(MSRadioCommand(channel, &rch, &rsch, version, 0, &bits), kDeviceUnsupported);
  EXPECT_EQ(bits, 0u);
  EXPECT_EQ(MSRadioCommand(channel, &rch, &rsch, version, 0, nullptr), kDeviceMissingArgument);

  // Over the radio, nothing is written, and what the connection set up is known.
  Identify(channel, kClassTl30, 1, 205);
  channel.connection.connectionKind = kConnectionRadio;
  channel.connection.configureRadio = 1;
  channel.connection.radioChannel = 4;
  channel.connection.radioSubChannel = 99;
  bits = 0xC00;
  EXPECT_EQ(MSRadioCommand(channel, &rch, &rsch, version, 1, &bits), kDeviceSettingRefused);
  EXPECT_EQ(bits, 0u);
  // The version is not among the things the connection knows, so its bit is cleared and its buffer
  // emptied, 0x1C00 becoming 0xC00. The result is still 1.
  bits = 0x1C00;
  EXPECT_EQ(MSRadioCommand(channel, &rch, &rsch, version, 0, &bits), 1);
  EXPECT_EQ(bits, 0xC00u);
  EXPECT_EQ(rch, 4);
  EXPECT_EQ(rsch, 99);
  EXPECT_STREQ(version, "");

  // Old Tl3 firmware passes the AT commands to its radio module in terminal mode.
  channel.connection.connectionKind = kConnectionSerial;
  Identify(channel, kClassTl3, 0, 0);
  auto answers = RadioModule();
  answers["term\r"] = Prompted("");
  play(Table(answers));
  // Only channel and sub-channel are requested, so "ATVR" must not appear among the commands. The
  // sub-channel has to change from the 99 read above to 0x1F, which shows that it now comes from
  // the module. "term" frames the whole AT exchange, before "+++" and after "ATCN".
  bits = 0xC00;
  EXPECT_EQ(MSRadioCommand(channel, &rch, &rsch, version, 0, &bits), 1);
  EXPECT_EQ(bits, 0xC00u);
  EXPECT_EQ(rsch, 0x1F);
  EXPECT_EQ(heard(), (Commands{"term\r", "+++", "ATHP\r", "ATDT\r", "ATCN\r", "term\r"}));
}

// The logger sends the low byte of the trait inverted, and 0x4000 is added to mark the trait as
// known. So 254 (0xFE) becomes 0x01 and then 0x4001, and 246 (0xF6) becomes 0x09 and then 0x4009.
// Where the trait follows from the class or from the connection, no command is sent. A Tl30 at
// 1.05 has its radio version read instead, and the trait is built from that answer.
TEST_F(RadioTest, TraitReads) {
  struct Case {
    const char* name;
    int8_t deviceClass;
    int32_t version;
    uint8_t kind;
    std::map<std::string, std::string> answers;
    int32_t result;
    uint32_t trait;
    size_t exchanges;
  };
  const Case cases[] = {
      {"254 is a radio", kClassTl30, 205, kConnectionSerial, {{"get -trait\r", Prompted("254")}}, 1, 0x4001, 1},
      {"247 is radio and cellular", kClassTl30, 205, kConnectionSerial, {{"get -trait\r", Prompted("246")}}, 1,
       0x4009, 1},
      {"no number", kClassTl30, 205, kConnectionSerial, {{"get -trait\r", Prompted("abc")}}, kDeviceBadAnswer, 0, 1},
      {"not a byte", kClassTl30, 205, kConnectionSerial, {{"get -trait\r", Prompted("256")}}, kDeviceBadAnswer, 0, 1},
      {"RelayBase", kClassRelayBase, 109, kConnectionSerial, {}, 1, 0x4001, 0},
      {"no radio commands", kClassHandRead, 138, kConnectionSerial, {}, 1, 0x4000, 0},
      {"over the radio", kClassTl30, 105, kConnectionRadio, {}, 1, 0x4001, 0},
      {"emulated: version found", kClassTl30, 105, kConnectionSerial, {{"get -rver\r", Prompted("OK\r1A2B")}}, 1,
       0x4001, 1},
      {"emulated: No Radio", kClassTl30, 105, kConnectionSerial, {{"get -rver\r", Prompted("No Radio")}}, 0, 0x4000,
       1},
      // A version read that fails says nothing: the trait is left as it was.
      {"emulated: version read refused", kClassTl30, 105, kConnectionSerial, {{"get -rver\r", Prompted("ERROR")}}, 0,
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(Table(c.answers));
    Identify(channel, c.deviceClass, 1, c.version);
    channel.connection.connectionKind = c.kind;
    // Starting from 0 makes "left as it was" visible: a trait that is known but empty reads
    // 0x4000, an untouched one stays 0.
    uint32_t trait = 0;
    EXPECT_EQ(TraitCommand(channel, &trait, 0), c.result);
    EXPECT_EQ(trait, c.trait);
    EXPECT_EQ(heard().size(), c.exchanges);
  }
  // The log is kept through all the cases, so both messages may come from any of them. 16385 is
  // 0x4001 in decimal.
  EXPECT_TRUE(logged("TraitCommand (emulated): found 16385"));
  EXPECT_TRUE(logged("TraitCommand failed with error -30"));
}

// Writing inverts the low byte again, 0x4001 going out as 254. A trait without 0x4000 is not a
// known one and is invalid, and firmware 1.99 is refused the setting. The command count of 1 at
// the end proves that neither of these sent anything.
TEST_F(RadioTest, TraitWrites) {
  play(Table({{"set -trait 254\r", Prompted("OK")}}));
  Identify(channel, kClassTl30, 1, 205);
  uint32_t trait = 0x4001;
  EXPECT_EQ(TraitCommand(channel, &trait, 1), 1);
  EXPECT_EQ(heard(), Commands{"set -trait 254\r"});
  trait = 0x0001;
  EXPECT_EQ(TraitCommand(channel, &trait, 1), kDeviceInvalidValue);
  Identify(channel, kClassTl30, 1, 199);
  trait = 0x4001;
  EXPECT_EQ(TraitCommand(channel, &trait, 1), kDeviceSettingRefused);
  EXPECT_EQ(heard().size(), 1u);
}

// Both questions have three answers: -1 while 0x4000 is missing and the trait is therefore
// unknown, 0 for no and 1 for yes. A caller must not take -1 for a yes by testing for non-zero.
TEST(TraitTest, RadioAndCellular) {
  struct Case {
    int8_t deviceClass;
    uint32_t trait;
    int32_t radio;
    int32_t cellular;
  };
  const Case cases[] = {
      {kClassTl30, 0x0009, -1, -1},
      {kClassTl30, 0x4000, 0, 0},
      {kClassTl30, 0x4009, 1, 1},
      {kClassNx7, 0x4009, 1, 0},  // a cellular modem counts on a Tl30 only
  };
  for (const Case& c : cases) {
    Humo_Protocol channel(nullptr);
    channel.settings.deviceClass = c.deviceClass;
    channel.settings.trait = c.trait;
    EXPECT_EQ(TraitHasRadio(channel), c.radio);
    EXPECT_EQ(TraitHasCellular(channel), c.cellular);
  }
}

class RadioLoginTest : public ChannelTest {
 protected:
  // Replaces the base set-up and opens no line. The pause of 1 ms keeps a full wake of 909 packets
  // short, and one radio try makes the query counts predictable.
  void SetUp() override {
    channel.setWakePacketPauseMs(1);
    channel.options.radioTries = 1;
  }
};

// With no name given, the instrument is sought by a query, then a wake, then a second query. One
// try each makes 2 queries beside the 909 wake packets, and the total of 911 leaves no room for a
// login.
TEST_F(RadioLoginTest, EmptyNameAndNobodyAnswering) {
  play([](const std::string&) -> PeerReply { return ""; });
  ConnectionParams p = params(kConnectionRadio);
  EXPECT_EQ(ConnectDevice(channel, &p), kDeviceNotListening);
  EXPECT_EQ(peer.count("\rquery\r"), 2u);
  EXPECT_EQ(peer.count("\r"), 909u);
  EXPECT_EQ(peer.commands().size(), 2u + 909u);  // no login was tried
  EXPECT_TRUE(logged("QueryCommand didn't get any answers after 1 tries"));
  EXPECT_TRUE(logged("SendWake sent 909 packets"));
  EXPECT_TRUE(logged("DeviceLogin: nothing is listening over the radio"));
  EXPECT_FALSE(channel.isOpen());
}

TEST_F(RadioLoginTest, SleepingInstrumentIsFoundAfterTheWake) {
  // The counter is shared between the test and the responder's copies, and atomic because the peer
  // may answer from another thread. The threshold of 900 lies below the 909 packets of one wake,
  // so the first query meets silence and the second is answered.
  auto wakes = std::make_shared<std::atomic<int>>(0);
  play([wakes](const std::string& command) -> PeerReply {
    if (command == "\r") {
      ++*wakes;
      return "";
    }
    if (command == "logout\r") {
      *wakes = 0;  // back to sleep
      return "";
    }
    if (*wakes < 900) return "";  // asleep
    if (command == "\rquery\r") return "FIELD7\r";
    if (command == "login FIELD7\r") return Prompted("OK");
    return "";
  });
  ConnectionParams p = params(kConnectionRadio);
  ASSERT_EQ(ConnectDevice(channel, &p), 1);
  EXPECT_STREQ(p.deviceName, "FIELD7");
  EXPECT_STREQ(channel.settings.deviceName, "FIELD7");
  EXPECT_EQ(p.baudCode, kBaudCode9600);
  EXPECT_TRUE(logged("QueryCommand heard from: FIELD7"));

  // Leaving logs the instrument out; it then no longer answers its name.
  EXPECT_EQ(DisconnectDevice(channel, 0), 1);
  EXPECT_EQ(peer.count("logout\r"), 1u);
  // One login was for connecting. The other follows the logout and must stay unanswered, which it
  // does because the logout set the wake counter back to 0.
  EXPECT_EQ(peer.count("login FIELD7\r"), 2u);
  EXPECT_FALSE(channel.isOpen());
}

TEST_F(RadioLoginTest, RelayEchoingTheQuery) {
  play([](const std::string& command) -> PeerReply { return command; });
  ConnectionParams p = params(kConnectionRadio);
  EXPECT_EQ(ConnectDevice(channel, &p), kDeviceRelayActive);
  EXPECT_EQ(peer.count("\r"), 0u);  // no wake after an echo
  EXPECT_TRUE(logged("QueryCommand is hearing \"query\" -- a relay must be active"));
}

TEST_F(RadioLoginTest, ConfiguresTheModuleThenLogsInByName) {
  auto answers = RadioModule();
  answers["login FIELD7\r"] = Prompted("OK");
  play(Table(answers));
  ConnectionParams p = params(kConnectionRadio);
  p.configureRadio = 1;
  p.radioChannel = 3;
  p.radioSubChannel = 0x1F;
  std::strcpy(p.deviceName, "FIELD7");
  ASSERT_EQ(ConnectDevice(channel, &p), 1);
  EXPECT_EQ(peer.commands(), (Commands{"+++", "ATHP3\r", "ATDT1F\r", "ATWR\r", "ATCN\r", "login FIELD7\r"}));
  DisconnectDevice(channel, 1);

  // The login would still be answered, so only the save that is not confirmed can stop this
  // connection. A failed set-up of the module ends in kDeviceNoCommandMode and a closed line.
  answers["ATWR\r"] = "NAK";
  play(Table(answers));
  EXPECT_EQ(ConnectDevice(channel, &p), kDeviceNoCommandMode);
  EXPECT_FALSE(channel.isOpen());
}

// A name may have up to 8 characters; the one of 9 is refused before anything is sent, as the
// command list shows. A null name sends a bare "login". The answer "\rOK" lacks its prompt and is
// not accepted.
TEST_F(RadioLoginTest, LoginCommandNames) {
  openAs(kConnectionRadio, 1);
  play(Table({{"login\r", "\r\r>"}, {"login FIELD7\r", "\rOK"}}));
  EXPECT_EQ(LoginCommand(channel, "123456789"), kDeviceNameTooLong);
  EXPECT_TRUE(logged("LoginCommand: Device name 123456789 is wrong length (9 characters)"));
  EXPECT_EQ(LoginCommand(channel, nullptr), 1);  // an empty answer counts as logged in
  EXPECT_EQ(LoginCommand(channel, "FIELD7"), kDeviceBadAnswer);
  EXPECT_EQ(peer.commands(), (Commands{"login\r", "login FIELD7\r"}));
}

TEST_F(RadioLoginTest, QueryModes) {
  openAs(kConnectionRadio, 2);
  play(Table({{"\rquery\r", "NODE 1\r>"}}));
  // The last argument of QueryCommand selects the mode: 0 is refused, 1 reads a device name, and a
  // larger number is the size of a buffer for the raw answer. Six bytes hold "NODE " and the
  // terminator.
  char raw[6];
  EXPECT_EQ(QueryCommand(channel, raw, 0), kDeviceMissingArgument);
  EXPECT_EQ(QueryCommand(channel, raw, sizeof raw), 1);
  EXPECT_STREQ(raw, "NODE ");
  EXPECT_EQ(channel.tries, 2u);  // restored

  // A name that breaks the name rule is asked for again; the last one heard stands.
  char name[9] = "";
  EXPECT_EQ(QueryCommand(channel, name, 1), 1);
  EXPECT_STREQ(name, "NODE 1");
  EXPECT_EQ(peer.count("\rquery\r"), 1u + 2u);
}

}  // namespace

namespace {

TEST_F(RadioLoginTest, ProgressHookCancels) {
  openAs(kConnectionRadio, 3);
  play([](const std::string&) -> PeerReply { return ""; });
  // A report that takes as long as a packet pause turns the reports off, so
  // the pause here is long enough that a loaded machine never does that.
  channel.setWakePacketPauseMs(20);
  channel.options.progressHookOn = 1;
  std::vector<std::tuple<uint32_t, uint32_t, int>> calls;
  // The hook receives the total, the number done and a stage, and cancels by returning false.
  // Stage 1 is reported by the wake and stage 4 by the query.
  channel.setProgressHook([&calls](uint32_t total, uint32_t done, int stage) {
    calls.emplace_back(total, done, stage);
    return done < 36;  // cancel at the third report
  });
  EXPECT_EQ(SendWake(channel), kDeviceCancelled);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls.back(), std::make_tuple(909u, 36u, 1));
  EXPECT_TRUE(logged("SendWake canceled by user after sending 36 of 909 packets"));

  calls.clear();
  char name[9] = "";
  channel.setProgressHook([&calls](uint32_t total, uint32_t done, int stage) {
    calls.emplace_back(total, done, stage);
    return false;
  });
  // The query reports before its first try, with 0 of 3 done, so cancelling there means that no
  // query reaches the peer.
  EXPECT_EQ(QueryCommand(channel, name, 1), kDeviceCancelled);
  EXPECT_EQ(calls, (std::vector<std::tuple<uint32_t, uint32_t, int>>{{3u, 0u, 4}}));
  EXPECT_TRUE(logged("QueryCommand canceled by user"));
  EXPECT_EQ(peer.count("\rquery\r"), 0u);
}

}  // namespace
