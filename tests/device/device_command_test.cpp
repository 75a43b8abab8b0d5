/*
 * Drives DeviceCommand over a real channel against a scripted peer and checks what the caller gets
 * back: the result code, the copied answer, the returned length and the log. A test opens the
 * channel, hands the peer a responder through play(), sends a command and then looks at the
 * outputs and at the commands the peer heard. Most of it pins which answers are tried again and
 * which end the exchange, and how an answer is cut to the caller's buffer. The rest covers slow
 * and malformed answers, a closed port, and passwords kept out of the log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "channel_codes.h"
#include "channel_fixture.h"
#include "device_command.h"

namespace {

// Short, so that silent tries end quickly. ExtraWaitLetsASlowInstrumentAnswer relies on its 400 ms
// reply being later than this.
constexpr uint32_t kWaitMs = 150;

// Answers the n-th command with replies[n]; silence beyond the list.
ScriptedPeer::Responder Replies(std::vector<std::string> replies) {
  // The lambda's call operator is const and the responder may be copied, so the count lives behind
  // a shared pointer and all copies advance the same one.
  auto next = std::make_shared<std::atomic<size_t>>(0);
  return [replies, next](const std::string&) -> PeerReply {
    size_t n = (*next)++;
    return n < replies.size() ? replies[n] : std::string();
  };
}

const std::string kEcho = "get -ver\r";
const std::string kRefusal = Prompted("ERROR");
const std::string kSilence;

// A positive result is the number of bytes received, which can exceed what was copied; a negative
// one is a device code.
struct RetryCase {
  const char* name;
  uint32_t tries;
  std::vector<std::string> replies;
  uint32_t capacity;
  int32_t result;
  std::string copied;
  size_t commandsHeard;
  const char* message;  // in the log, or nullptr
};

class DeviceCommandTest : public ChannelTest {};

TEST_F(DeviceCommandTest, RetryRules) {
  // 1 + 97 + 2 = 100 bytes. A 32-byte buffer takes 31 of them and a terminator, which leaves the
  // 69 surplus bytes named in the log message.
  const std::string hundred = "\r" + std::string(97, 'x') + "\r>";
  // Refusals and silence use up the tries, and the last try picks the code: silence, silence,
  // refusal ends as refused, while refusal, refusal, silence ends as no answer on the last try. An
  // echo or an empty answer ends the exchange after one command, although tries remain.
  const RetryCase cases[] = {
      {"first answer", 3, {Prompted("HR 1.38")}, 32, 10, Prompted("HR 1.38"), 1, nullptr},
      {"echo ends at once", 3, {kEcho, kEcho, kEcho}, 32, kDeviceEcho, "", 1,
       "DeviceCommand is hearing echoed commands -- device is broken? Relay active?"},
      {"refused on every try", 3, {kRefusal, kRefusal, kRefusal}, 32, kDeviceRefused, "", 3, nullptr},
      {"silence then refusal", 3, {kSilence, kSilence, kRefusal}, 32, kDeviceRefused, "", 3, nullptr},
      {"refusal then silence", 3, {kRefusal, kRefusal, kSilence}, 32, kDeviceNoAnswerLastTry, "", 3, nullptr},
      {"silence on every try", 3, {}, 32, kDeviceNoAnswer, "", 3, nullptr},
      {"silence then answer", 3, {kSilence, Prompted("OK")}, 32, 5, Prompted("OK"), 2, nullptr},
      {"refusal then answer", 2, {kRefusal, Prompted("OK")}, 32, 5, Prompted("OK"), 2, nullptr},
      {"cut to the buffer", 3, {hundred}, 32, 100, hundred.substr(0, 31), 1,
       "DeviceCommand got 69 more bytes than expected (get -ver\r)"},
      {"empty answer", 3, {"\r\r>"}, 32, kDeviceEmptyAnswer, "\r\r>", 1, "DeviceCommand: device returned empty answer"},
      {"a '?' anywhere refuses", 1, {Prompted("type help? for commands")}, 64, kDeviceRefused, "", 1, nullptr},
      {"\"Unsupported\" refuses", 1, {Prompted("Unsupported")}, 64, kDeviceRefused, "", 1, nullptr},
      {"no terminator: what came is judged", 1, {"\rHR 1.3"}, 32, 7, "\rHR 1.3", 1, nullptr},
      {"capacity 0 copies nothing", 1, {Prompted("OK")}, 0, 5, "", 1, nullptr},
      {"tries 0 writes nothing", 0, {Prompted("OK")}, 32, kDeviceNoAnswer, "", 0, nullptr},
  };
  openAs(10, 3);
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A message logged by an earlier case must not satisfy this case's check.
    std::remove(logPath.c_str());
    play(Replies(c.replies));
    channel.tries = c.tries;
    char answer[64];
    // Bytes that DeviceCommand leaves unwritten or unterminated show up as '#' in the comparison
    // below.
    std::memset(answer, '#', sizeof answer);
    uint32_t capacity = c.capacity;
    uint32_t elapsed = 0;
    int32_t rc = DeviceCommand(channel, "get -ver\r", '>', kWaitMs, answer, &capacity, &elapsed);
    EXPECT_EQ(rc, c.result);
    // With capacity 0 not even a terminator is expected, so the buffer can't be read as a string.
    if (c.capacity > 0) {
      EXPECT_EQ(std::string(answer), c.copied);
    }
    // Capacity goes in as the buffer size and comes back as the number of bytes copied, without
    // the terminator: 32 in and 31 out for the cut answer.
    EXPECT_EQ(capacity, c.capacity ? c.copied.size() : 0u);
    EXPECT_EQ(peer.commands().size(), c.commandsHeard);
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
  }
}

// Uses its own channel and a log opened with level 1, to show that the echo message still gets
// through there. One scripted reply is enough because an echo isn't tried again. The null answer,
// capacity and elapsed pointers are accepted.
TEST_F(DeviceCommandTest, EchoIsReportedAtFailureLevel) {
  OrvaLog failures(dir.file("failures.txt"), 1);
  Humo_Protocol quiet(&failures, &clock);
  ASSERT_EQ(quiet.DSOpen(peer.port(), 9600), 1);
  quiet.tries = 3;
  play(Replies({kEcho}));
  EXPECT_EQ(DeviceCommand(quiet, "get -ver\r", '>', kWaitMs, nullptr, nullptr, nullptr), kDeviceEcho);
  std::string text = ReadWholeFile(dir.file("failures.txt"));
  EXPECT_NE(text.find("hearing echoed commands"), std::string::npos) << text;
}

TEST_F(DeviceCommandTest, ExtraWaitLetsASlowInstrumentAnswer) {
  // One try, so that a late reply can't be picked up by a second one.
  openAs(10, 1);
  play([](const std::string&) -> PeerReply {
    PeerReply slow(Prompted("OK"));
    slow.delayMs = 400;
    return slow;
  });
  // 150 + 600 = 750 ms covers the 400 ms delay. With the extra wait back at 0, the same reply
  // comes too late and counts as no answer.
  channel.options.extraWaitMs = 600;
  EXPECT_EQ(DeviceCommand(channel, "get -ver\r", '>', kWaitMs, nullptr, nullptr, nullptr), 5);
  channel.options.extraWaitMs = 0;
  EXPECT_EQ(DeviceCommand(channel, "get -ver\r", '>', kWaitMs, nullptr, nullptr, nullptr), kDeviceNoAnswer);
}

// Whatever arrives, the answer stays within the buffers.
TEST_F(DeviceCommandTest, HostileAnswersStayInBounds) {
  struct Case {
    const char* name;
    std::string reply;
  };
  std::string noise(3000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>('A' + i % 26);
  // The explicit length keeps the embedded NULs, where a plain const char* constructor would stop
  // at the first. 14 takes in the literal's closing NUL as well.
  std::string nuls("\r\0\0HR 1.38\0\r>", 14);
  const Case cases[] = {
      {"3 KB of noise without a terminator", noise},
      {"NUL bytes", nuls},
      {"bytes above 127", "\r\xff\xfe\x80\x81\r>"},
  };
  openAs(10, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(Replies({c.reply}));
    char answer[32];
    uint32_t capacity = sizeof answer;
    int32_t rc = DeviceCommand(channel, "get -ver\r", '>', kWaitMs, answer, &capacity, nullptr);
    // The exact result is left open, since these answers may be accepted or refused. What counts
    // is that the length stays below the buffer size, so that the terminator has a place at
    // answer[capacity].
    EXPECT_LE(rc, static_cast<int32_t>(OrvaSerial::kReadBufferSize));
    EXPECT_LT(capacity, sizeof answer);
    EXPECT_EQ(answer[capacity], '\0');
    EXPECT_LE(std::strlen(channel.answerBuffer()), OrvaSerial::kReadBufferSize);
  }
}

// The port is never opened here. The code from the write comes back unchanged, and the outputs are
// reset even on this early way out, so a caller can't take "stale" for an answer.
TEST_F(DeviceCommandTest, ClosedPortFailsWithoutRetrying) {
  channel.tries = 3;
  uint32_t capacity = 8;
  char answer[8] = "stale";
  EXPECT_EQ(DeviceCommand(channel, "get -ver\r", '>', kWaitMs, answer, &capacity, nullptr), -21);
  EXPECT_EQ(capacity, 0u);
  EXPECT_STREQ(answer, "");
  EXPECT_TRUE(logged("DeviceCommand got unexpected response (-21) from DCommWrite"));
}

TEST_F(DeviceCommandTest, SecretsStayOutOfTheLog) {
  openAs(10, 1);
  // The long answer overflows the 32-byte buffer on purpose: the message about surplus bytes
  // quotes the command, and that is where the password could leak.
  play(Replies({"\r" + std::string(80, 'y') + "OK\r>"}));
  char answer[32];
  uint32_t capacity = sizeof answer;
  EXPECT_GT(DeviceCommand(channel, "set -passwd hunter2\r", '>', kWaitMs, answer, &capacity, nullptr), 0);
  EXPECT_TRUE(logged("more bytes than expected (set -passwd ****"));
  EXPECT_FALSE(logged("hunter2"));
}

}  // namespace
