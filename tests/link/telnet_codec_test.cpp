// The Telnet framing of an rfc2217:// port: the reader parts the server's
// bytes, cut anywhere, into data and commands; the negotiator takes BINARY,
// SUPPRESS-GO-AHEAD and COM-PORT-OPTION and refuses the rest without ever
// answering an answer; the writers double IAC and frame COM-PORT commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_port_name.h"
#include "telnet_codec.h"

namespace {

using Kind = TelnetCommand::Kind;

// Takes ints so that values above 127 need no cast at each use, and builds the string byte by byte
// so that zeros are kept; a literal passed as a C string would end at the first zero.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// The pieces go to one reader in order, so a command may begin in one piece and end in another.
// The data and commands expected are the totals over all pieces.
struct ReaderCase {
  const char* name;
  std::vector<std::string> pieces;  // as they arrive
  std::string data;
  std::vector<TelnetCommand> commands;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of the
// raw bytes of the structure.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

// The server's answer to a rate request: 101 is the set-rate command 1 plus 100, and 0x2580 is
// 9600. It must stay above the table, which uses it while being initialised in the same order.
const std::string kRateAnswer = Bytes({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240});

// Inside a subnegotiation a doubled 255 is one value byte and 255 240 ends it. In the row split at
// every step, the value bytes 101, 0, 0, 255, 255, 0 therefore give 101, 0, 0, 255, 0, though the
// pair lies across two reads. A new command in the middle drops the unfinished value, and an
// overlong value is cut, with its end still recognised so that the data after it comes through.
const ReaderCase kReaderCases[] = {
    {"PlainData", {"\rHR 1.37\r>"}, "\rHR 1.37\r>", {}},
    {"DoubledIacIsOneDataByte", {Bytes({'a', 255, 255, 'b'})}, Bytes({'a', 255, 'b'}), {}},
    {"DoubledIacSplitAcrossReads", {Bytes({'a', 255}), Bytes({255, 'b'})}, Bytes({'a', 255, 'b'}), {}},
    {"NegotiationSplitByteByByte", {Bytes({255}), Bytes({251}), Bytes({3, 'x'})}, "x", {{Kind::Will, 3, ""}}},
    {"EveryVerb",
     {Bytes({255, 251, 0, 255, 252, 1, 255, 253, 3, 255, 254, 24})},
     "",
     {{Kind::Will, 0, ""}, {Kind::Wont, 1, ""}, {Kind::Do, 3, ""}, {Kind::Dont, 24, ""}}},
    {"RateAnswerAmidData", {"ab" + kRateAnswer + "cd"}, "abcd", {{Kind::Subnegotiation, 44, Bytes({101, 0, 0, 0x25, 0x80})}}},
    {"SubnegotiationSplitAtEveryStep",
     {Bytes({255}), Bytes({250}), Bytes({44}), Bytes({101, 0}), Bytes({0, 255}), Bytes({255, 0, 255}), Bytes({240, 'z'})},
     "z",
     {{Kind::Subnegotiation, 44, Bytes({101, 0, 0, 255, 0})}}},
    {"TwoByteCommandsAreDropped", {Bytes({'a', 255, 241, 'b', 255, 249, 'c', 255, 242, 255, 240})}, "abc", {}},
    {"LineAndModemStateNotices",
     {Bytes({255, 250, 44, 106, 0x60, 255, 240, 255, 250, 44, 107, 0x30, 255, 240})},
     "",
     {{Kind::Subnegotiation, 44, Bytes({106, 0x60})}, {Kind::Subnegotiation, 44, Bytes({107, 0x30})}}},
    {"UnendedSubnegotiationGivesWayToACommand",
     {Bytes({255, 250, 44, 101, 0, 255, 251, 3, 'q'})},
     "q",
     {{Kind::Will, 3, ""}}},
    {"LongSubnegotiationKeepsItsStart",
     {Bytes({255, 250, 44}) + std::string(100, 'v') + Bytes({255, 240, 'e'})},
     "e",
     {{Kind::Subnegotiation, 44, std::string(TelnetReader::kLongestSubnegotiation, 'v')}}},
    {"ServerWordsBeforeItsClose",
     {Bytes({255, 251, 3, 255, 253, 44}), "Port already in use\r\n"},
     "Port already in use\r\n",
     {{Kind::Will, 3, ""}, {Kind::Do, 44, ""}}},
};

class TelnetReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TelnetReaderTest, PartsDataFromCommands) {
  const ReaderCase& c = GetParam();
  TelnetReader reader;
  std::string data;
  std::vector<TelnetCommand> commands;
  // Feed adds to both outputs without clearing them, so the loop gathers the whole result.
  for (const std::string& piece : c.pieces) reader.Feed(piece, &data, &commands);
  EXPECT_EQ(data, c.data);
  // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
  ASSERT_EQ(commands.size(), c.commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(commands[i].kind, c.commands[i].kind) << i;
    EXPECT_EQ(commands[i].option, c.commands[i].option) << i;
    EXPECT_EQ(commands[i].value, c.commands[i].value) << i;
  }
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Reads, TelnetReaderTest, ::testing::ValuesIn(kReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(TelnetNegotiatorTest, AsksForItsOptionsAndRefusesTheRestWithoutAnsweringAnswers) {
  TelnetNegotiator negotiator;
  // WILL and DO are both sent for options 0 and 3, one for each direction. Option 44 is only
  // offered with WILL, which is why the server's own WILL 44 is refused further down.
  EXPECT_EQ(negotiator.Opening(),
            Bytes({255, 251, 0, 255, 253, 0, 255, 251, 3, 255, 253, 3, 255, 251, 44}));
  struct Step {
    TelnetCommand command;
    std::string answer;
  };
  // The steps share one negotiator and their order counts: whether a command gets an answer
  // depends on the state the earlier ones left. WONT 3 is answered while the option is on and met
  // with silence once it is off; answering each time could make two ends reply to each other
  // forever.
  const Step steps[] = {
      // The server's agreement to what was asked: no answer.
      {{Kind::Do, 0, ""}, ""},
      {{Kind::Will, 0, ""}, ""},
      {{Kind::Do, 44, ""}, ""},
      {{Kind::Will, 3, ""}, ""},
      {{Kind::Do, 3, ""}, ""},
      // Asked again while on: still no answer.
      {{Kind::Do, 0, ""}, ""},
      // Echo, terminal type, and COM-PORT from the other side: refused.
      {{Kind::Will, 1, ""}, Bytes({255, 254, 1})},
      {{Kind::Do, 1, ""}, Bytes({255, 252, 1})},
      {{Kind::Do, 24, ""}, Bytes({255, 252, 24})},
      {{Kind::Will, 44, ""}, Bytes({255, 254, 44})},
      // An option switched off is acknowledged once.
      {{Kind::Wont, 3, ""}, Bytes({255, 254, 3})},
      {{Kind::Wont, 3, ""}, ""},
      {{Kind::Dont, 0, ""}, Bytes({255, 252, 0})},
      {{Kind::Dont, 0, ""}, ""},
      // Asked for by the server after it was off: agreed to.
      {{Kind::Do, 0, ""}, Bytes({255, 251, 0})},
      // Subnegotiations are not the negotiator's.
      {{Kind::Subnegotiation, 44, Bytes({101, 0, 0, 0x25, 0x80})}, ""},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(negotiator.Answer(step.command), step.answer)
        << static_cast<int>(step.command.kind) << " " << static_cast<int>(step.command.option);
  }
  // Refusing the server's WILL 44 concerns the other direction and does not undo its earlier DO
  // 44.
  EXPECT_FALSE(negotiator.comPortRefused());
}

TEST(TelnetNegotiatorTest, AServerThatRefusesComPortSaysSo) {
  TelnetNegotiator negotiator;
  negotiator.Opening();
  // DONT 44 is itself the reply to the offer made in Opening, so it gets no answer and is only
  // remembered.
  EXPECT_EQ(negotiator.Answer({Kind::Dont, 44, ""}), "");
  EXPECT_TRUE(negotiator.comPortRefused());
}

TEST(TelnetWritersTest, DoubleIacAndFrameComPortCommands) {
  EXPECT_EQ(TelnetEscape(Bytes({'a', 255, 'b', 255, 255})), Bytes({'a', 255, 255, 'b', 255, 255, 255, 255}));
  // The rate crosses as four bytes with the highest first: 9600 is 0x00002580. In the next case
  // 0xFF00 has a byte of 255, so its four bytes become five on the wire, while the framing bytes
  // are not doubled.
  EXPECT_EQ(ComPortCommand(telnet::kSetBaudRate, ComPortRate(9600)),
            Bytes({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240}));
  // A rate holding the byte 255 crosses doubled.
  EXPECT_EQ(ComPortCommand(telnet::kSetBaudRate, ComPortRate(0x0000FF00)),
            Bytes({255, 250, 44, 1, 0, 0, 255, 255, 0, 255, 240}));
  EXPECT_EQ(ComPortCommand(telnet::kPurgeData, Bytes({telnet::kPurgeReceived})), Bytes({255, 250, 44, 12, 1, 255, 240}));
}

// Only option 44 with command 101 and a full four-byte rate counts: 0x9600 is 38400. The request's
// own command 1, another command's answer, a rate one byte short and another option all give no
// value, not a rate of 0.
TEST(TelnetWritersTest, TheRateAcknowledgementIsCommandPlusOneHundred) {
  EXPECT_EQ(AcknowledgedRate({Kind::Subnegotiation, 44, Bytes({101, 0, 0, 0x96, 0x00})}), 38400u);
  EXPECT_EQ(AcknowledgedRate({Kind::Subnegotiation, 44, Bytes({1, 0, 0, 0x96, 0x00})}), std::nullopt);
  EXPECT_EQ(AcknowledgedRate({Kind::Subnegotiation, 44, Bytes({102, 8})}), std::nullopt);
  EXPECT_EQ(AcknowledgedRate({Kind::Subnegotiation, 44, Bytes({101, 0, 0, 0x96})}), std::nullopt);
  EXPECT_EQ(AcknowledgedRate({Kind::Subnegotiation, 24, Bytes({101, 0, 0, 0x96, 0x00})}), std::nullopt);
}

// For a name that is not valid, kind, host and port are filler and are not compared.
struct NameCase {
  const char* name;
  bool network;  // starts as a network port's name
  bool valid;
  NetworkPortKind kind;
  const char* host;
  uint16_t port;
};

TEST(NetworkPortNameTest, TellsAndPartsNetworkPortNames) {
  const NameCase cases[] = {
      {"rfc2217://gateway.lab:4001", true, true, NetworkPortKind::Rfc2217, "gateway.lab", 4001},
      {"socket://10.1.2.3:2000", true, true, NetworkPortKind::Socket, "10.1.2.3", 2000},
      {"rfc2217://[::1]:65535", true, true, NetworkPortKind::Rfc2217, "::1", 65535},
      {"rfc2217://host", true, false, NetworkPortKind::Rfc2217, "", 0},
      {"rfc2217://:4001", true, false, NetworkPortKind::Rfc2217, "", 0},
      {"rfc2217://host:0", true, false, NetworkPortKind::Rfc2217, "", 0},
      {"rfc2217://host:65536", true, false, NetworkPortKind::Rfc2217, "", 0},
      {"rfc2217://host:40x1", true, false, NetworkPortKind::Rfc2217, "", 0},
      {"rfc2217://::1:4001", true, false, NetworkPortKind::Rfc2217, "", 0},
      {"socket://ho st:4001", true, false, NetworkPortKind::Socket, "", 0},
      {"socket://user@host:4001", true, false, NetworkPortKind::Socket, "", 0},
      {"rfc2217://host:4001/extra", true, false, NetworkPortKind::Rfc2217, "", 0},
      {"ttyUSB0", false, false, NetworkPortKind::Rfc2217, "", 0},
      {"/tmp/rfc2217://x:1", false, false, NetworkPortKind::Rfc2217, "", 0},
      {"RFC2217://host:4001", false, false, NetworkPortKind::Rfc2217, "", 0},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(IsNetworkPortName(c.name), c.network) << c.name;
    const std::optional<NetworkPortName> parsed = ParseNetworkPortName(c.name);
    // An ASSERT, so a wrong verdict on one name ends the test before the remaining names are
    // tried.
    ASSERT_EQ(parsed.has_value(), c.valid) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind, c.kind) << c.name;
    EXPECT_EQ(parsed->host, c.host) << c.name;
    EXPECT_EQ(parsed->port, c.port) << c.name;
  }
}

}  // namespace
