/*
 * Checks how an instrument is identified: VerCommand asks "get -ver", turns the answer into class,
 * version and capabilities in channel.settings, and falls back to an old Tl3 when it is refused
 * twice. ParseShowCommand then reads such an instrument through "show". Most tests replace the
 * peer's responder, set or clear the identity in channel.settings, make the call and count the
 * questions heard, since how often an odd answer is asked for again is part of the behaviour. The
 * capability and class tables are tested directly, without a channel.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "channel_codes.h"
#include "channel_fixture.h"
#include "device_classes.h"
#include "identification.h"

namespace {

// Answers "get -ver" with `version` and "show" with `show`; anything else "ERROR".
ScriptedPeer::Responder Instrument(std::string version, std::string show = "") {
  // Commands are matched whole, with their carriage return. An empty text, the default for "show",
  // makes the peer stay silent.
  return [version, show](const std::string& command) -> PeerReply {
    if (command == "get -ver\r") return version;
    if (command == "show\r") return show;
    return Prompted("ERROR");
  };
}

class IdentificationTest : public ChannelTest {
 protected:
  // Three tries per command; the question counts below build on this unless a test sets tries
  // itself.
  void SetUp() override { openAs(10, 3); }
};

TEST_F(IdentificationTest, VersionAnswerSelectsClassAndCapabilities) {
  struct Case {
    const char* answer;
    int8_t deviceClass;
    const char* className;
    int32_t version;
    uint32_t capabilities;
  };
  // The type word is matched without regard to case but as a whole: "tl30" is a Tl30, "TL300" is
  // unknown. An unknown type still succeeds and gets its version and a small set of capabilities.
  // The version is the number without its dot, so 1.38 gives 138.
  const Case cases[] = {
      {"HR 1.38", kClassHandRead, "HandRead", 138, 0x1D3083},
      {"tl30 2.05", kClassTl30, "Tl30", 205, 0x7737 | 0x4000000 | 0x1000000 | 0x200000 | 0xC00000 | 0x70000 | 0x8800 |
                                                 0x40 | 0x80},
      {"Tl3b 2.04", kClassTl3b, "Tl3b", 204, 0x74BE | 0x40000},
      {"TL3 1.20", kClassTl3, "Tl3", 120, 0x371F},
      {"humo_cal 1.02", kClassCalibrator, "Humo Calibrator", 102, 0x10026},
      {"Rb 1.09", kClassRelayBase, "RelayBase", 109, 0x4503 | 0x20000 | 0x80},
      {"QLG 3.1", kClassQlg2, "QLG2", 310, 0x7C3F6F7},  // a missing patch digit counts as 0
      {"FOO 1.00", kClassUnknown, "Unknown", 100, 0x1005},
      {"TL300 1.00", kClassUnknown, "Unknown", 100, 0x1005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The leading carriage returns must not end up in versionText, which is compared with the bare
    // answer.
    play(Instrument("\r\r" + std::string(c.answer) + "\r>"));
    // Removes the class and version of the case before, so the checks can't pass on old values.
    ClearSettingsRecord(&channel.settings);
    ASSERT_EQ(VerCommand(channel, 1), 1);
    const DeviceSettingsRecord& r = channel.settings;
    EXPECT_EQ(r.deviceClass, c.deviceClass);
    EXPECT_STREQ(r.className, c.className);
    EXPECT_STREQ(r.versionText, c.answer);
    EXPECT_EQ(r.version, c.version);
    EXPECT_EQ(r.newFirmware, 1);
    EXPECT_EQ(r.capabilityMask, c.capabilities);
  }
  EXPECT_TRUE(logged("VerCommand found \"FOO 1.00\" ver 100 ("));
}

TEST(CapabilityTest, VersionThresholds) {
  struct Case {
    int8_t deviceClass;
    uint8_t newFirmware;
    int32_t version;
    uint32_t mask;
    int32_t classCount;
  };
  // Several rows sit next to a version where a class gains abilities. A Tl30 gets 0x80 at 105 but
  // not at 104. A RelayBase at 108 and a Tl3b at 203 lack 0x20000 and 0x40000, which the test
  // above expects at 109 and 204. For a Tl3 the firmware flag alone makes the difference between
  // 0x331C and 0x371F.
  const Case cases[] = {
      {kClassTl30, 1, 104, 0x7737, 36864},
      {kClassTl30, 1, 105, 0x7737 | 0x80, 36864},
      {kClassTl30, 1, 118, 0x7737 | 0xC00000 | 0x70000 | 0x8800 | 0x40 | 0x80, 36864},
      {kClassTl30, 1, 202, 0x5E7FFF7, 36864},
      {kClassTl3, 0, 0, 0x331C, 3384},
      {kClassTl3, 1, 0, 0x371F, 3384},
      {kClassRelayBase, 1, 108, 0x4503 | 0x80, 28672},
      {kClassTl3b, 1, 203, 0x74BE, 3348},
      {kClassCommDevice, 1, 100, 0x3007, 0},
      {kClassNx7, 1, 100, 0x5E3FFF7, 36864},
      {kClassGeneric, 1, 100, 0x1005, 0},
  };
  for (const Case& c : cases) {
    // The cast makes the class print as a number; an int8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << int(c.deviceClass) << " v" << c.version);
    DeviceSettingsRecord r{};
    // Starts with all bits set, so the test fails if SetCapabilities merely adds bits instead of
    // replacing the mask.
    r.capabilityMask = 0xFFFFFFFF;
    r.deviceClass = c.deviceClass;
    r.newFirmware = c.newFirmware;
    r.version = c.version;
    SetCapabilities(&r);
    EXPECT_EQ(r.capabilityMask, c.mask);
    EXPECT_EQ(r.classCount, c.classCount);
  }
}

TEST(DeviceClassTest, TypeWordsAndNames) {
  EXPECT_EQ(DeviceClassOfWord("TL3"), kClassTl3);
  EXPECT_EQ(DeviceClassOfWord("TL3B"), kClassTl3b);
  EXPECT_EQ(DeviceClassOfWord("HCD"), kClassCommDevice);
  EXPECT_EQ(DeviceClassOfWord("NX7"), kClassNx7);
  EXPECT_EQ(DeviceClassOfWord("HB"), kClassHubBase);
  EXPECT_EQ(DeviceClassOfWord("tl3"), kClassUnknown);  // callers turn the word to upper case
  EXPECT_EQ(DeviceClassOfWord(""), kClassUnknown);
  EXPECT_STREQ(DeviceClassName(kClassUnknownLogger), "Unknown Logger");
  EXPECT_STREQ(DeviceClassName(kClassEndOfList), "END of List");
  // A number without a name, inside or outside the list, gives "Unknown" and not a null pointer.
  EXPECT_STREQ(DeviceClassName(14), "Unknown");
  EXPECT_STREQ(DeviceClassName(-1), "Unknown");
}

TEST_F(IdentificationTest, TwoRefusalsMeanAnOldTl3) {
  play(Instrument(Prompted("ERROR"), Prompted("ID: LOG1 Version: 1.12 Radio: 2 Wake: 60 Resets: 4")));
  // The argument 1 leaves out the "show" step, so the class is settled by the refusals alone and
  // the version stays unread.
  ASSERT_EQ(VerCommand(channel, 1), 1);
  EXPECT_EQ(peer.count("get -ver\r"), 2 * 3u);  // two exchanges of three refused tries
  EXPECT_EQ(peer.count("show\r"), 0u);
  EXPECT_EQ(channel.settings.deviceClass, kClassTl3);
  EXPECT_EQ(channel.settings.newFirmware, 0);
  EXPECT_EQ(channel.settings.capabilityMask, 0x331Cu);
  EXPECT_TRUE(logged("VerCommand found Tl3 with old firmware ("));

  // Asked again (as when its settings are read), it is read through "show".
  ASSERT_EQ(VerCommand(channel, 1), 1);
  EXPECT_EQ(peer.count("show\r"), 1u);
  EXPECT_STREQ(channel.settings.deviceName, "LOG1");
  EXPECT_STREQ(channel.settings.versionText, "1.12");
  EXPECT_EQ(channel.settings.version, 112);
  EXPECT_EQ(channel.settings.radioMode, 2);
  EXPECT_EQ(channel.settings.wakeInterval, 60);
  // The reset count is kept on the channel, not in the settings record.
  EXPECT_EQ(channel.resets, 4);
  EXPECT_TRUE(logged("ParseShowCommand found LOG1:1.12:2:60:4 ("));
}

TEST_F(IdentificationTest, OldTl3IsReadThroughShowUnlessSkipped) {
  play(Instrument(Prompted("ERROR"), Prompted("ID: LOG1 Version: 1.12 Radio: 0 Wake: 5 Resets: 0")));
  // With 0, the refusals and the "show" that follows are handled in one call.
  ASSERT_EQ(VerCommand(channel, 0), 1);
  EXPECT_EQ(peer.count("show\r"), 1u);
  EXPECT_EQ(channel.settings.version, 112);
}

TEST_F(IdentificationTest, ShowAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    int32_t result;
    int32_t version;
    int32_t wakeInterval;
    const char* message;
  };
  // The second number in the failure message adds up the labels not found: 8 for the wake
  // interval, and 17 = 1 + 16 for name and resets together. A missing version isn't counted there;
  // it reads as 0, and like 1.05 it falls below 1.10 and is reported as not in this build.
  const Case cases[] = {
      {"all labels", Prompted("ID: A Version: 1.65 Radio: 1 Wake: 30 Resets: 2"), 1, 165, 30,
       "ParseShowCommand found A:1.65:1:30:2"},
      {"below 1.10", Prompted("ID: A Version: 1.05 Radio: 1 Wake: 30 Resets: 2"), kDeviceNotInThisBuild, 105, 0,
       nullptr},
      {"no version", Prompted("ID: A Radio: 1 Wake: 30 Resets: 2"), kDeviceNotInThisBuild, 0, 0, nullptr},
      {"no wake", Prompted("ID: A Version: 1.65 Radio: 1 Resets: 2"), kDeviceBadAnswer, -1, -1,
       "ParseShowCommand failed with errors 3 and 8"},
      {"no name, no resets", Prompted("Version: 1.65 Radio: 1 Wake: 30"), kDeviceBadAnswer, -1, -1,
       "ParseShowCommand failed with errors 3 and 17"},
      {"labels at the very end", Prompted("Version: 1.65 ID:") + "Wake:", kDeviceBadAnswer, -1, -1, nullptr},
      {"refused", Prompted("ERROR"), kDeviceBadAnswer, -1, -1, "ParseShowCommand failed with errors -34 and 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    play(Instrument("", c.answer));
    ClearSettingsRecord(&channel.settings);
    // Set by hand because no VerCommand runs before the call; the cleared record already stands
    // for old firmware.
    channel.settings.deviceClass = kClassTl3;
    EXPECT_EQ(ParseShowCommand(channel, nullptr), c.result);
    EXPECT_EQ(channel.settings.version, c.version);
    EXPECT_EQ(channel.settings.wakeInterval, c.wakeInterval);
    // Values found before the failure aren't kept: the texts are emptied and the numbers set to
    // -1.
    if (c.result == kDeviceBadAnswer) {
      EXPECT_STREQ(channel.settings.deviceName, "");
      EXPECT_STREQ(channel.settings.versionText, "");
    }
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
  }
}

TEST_F(IdentificationTest, ShowNameOnly) {
  // Version 1.00 would be turned down in a full read. With a name buffer passed, the version isn't
  // looked at.
  play(Instrument("", Prompted("ID: FIELD7 Version: 1.00")));
  channel.settings.deviceClass = kClassTl3;
  // Room for eight characters and the terminator.
  char name[9] = "x";
  EXPECT_EQ(ParseShowCommand(channel, name), 1);
  EXPECT_STREQ(name, "FIELD7");
  EXPECT_EQ(channel.settings.version, 0);  // nothing else is taken

  // The "show" form belongs to old firmware, so the call is rejected once the record says new.
  channel.settings.newFirmware = 1;
  EXPECT_EQ(ParseShowCommand(channel, name), kDeviceInvalidValue);
  EXPECT_TRUE(logged("ParseShowCommand doesn't work with devices running \"new\" firmware."));
}

TEST_F(IdentificationTest, LoaderAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    int32_t result;
    size_t exchanges;
    uint32_t atLeastMs;
  };
  // An answer starting with '+' is reported at once. After a '$' the question is repeated
  // following a pause of at least 3 seconds, and a second '$' gives the code for the loader's
  // prompt.
  const Case cases[] = {
      {"'+' and four characters", "\r+OK+", kDeviceLoaderAnswered, 1, 0},
      {"'$' twice, after a pause", "\r$ ", kDeviceLoaderPrompt, 2, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(Instrument(c.answer));
    // With a single try per command, a second "get -ver" must come from VerCommand itself.
    channel.tries = 1;
    // A made-up identity, so that the clearing checked below has something to clear.
    channel.settings.newFirmware = 1;
    channel.settings.deviceClass = kClassHandRead;
    const uint64_t start = clock.Now();
    EXPECT_EQ(VerCommand(channel, 1), c.result);
    EXPECT_GE(clock.Now() - start, c.atLeastMs);
    EXPECT_EQ(peer.count("get -ver\r"), c.exchanges);
    EXPECT_EQ(channel.settings.newFirmware, 0);  // a failure clears the identity
    EXPECT_EQ(channel.settings.deviceClass, kClassUnknown);
  }
  EXPECT_TRUE(logged("VerCommand failed with error -80 ("));
}

TEST_F(IdentificationTest, BareAndUnreadableAnswers) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // the n-th "get -ver" answer; the last repeats
    int32_t result;
    size_t exchanges;
    const char* message;
  };
  // A lone prompt is given up after three questions; a prompt after a carriage return, or text
  // without a readable version, after six. Garbage is still an answer to DeviceCommand, so the
  // repeats come from VerCommand. One good answer on the way is enough to succeed, and a version
  // not closed by a carriage return is asked for again.
  const Case cases[] = {
      {"three bare prompts", {">"}, kDeviceBadAnswer, 3, "VerCommand failed with error -30"},
      {"prompt after a carriage return", {"\r>"}, kDeviceEcho, 6, "VerCommand failed with error -32"},
      {"prompt, then the version", {"\r>", Prompted("HR 1.38")}, 1, 2, nullptr},
      {"bare, then the version", {">", ">", Prompted("HR 1.38")}, 1, 3, nullptr},
      {"short '+' is not the loader", {"\r+\r>", Prompted("HR 1.38")}, 1, 2, nullptr},
      {"version without a line end", {"\rHR 1.38>", Prompted("HR 1.38")}, 1, 2, nullptr},
      {"garbage", {Prompted("xyz")}, kDeviceBadAnswer, 6, "VerCommand couldn't deciper \"\rxyz\r>\""},
      {"a dot but no version", {Prompted("v.x")}, kDeviceBadAnswer, 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    auto n = std::make_shared<std::atomic<size_t>>(0);
    std::vector<std::string> answers = c.answers;
    play([answers, n](const std::string&) -> PeerReply {
      size_t i = (*n)++;
      // Stays on the last answer once the list is used up: with three answers the questions get 0,
      // 1, 2, 2 and so on. The list must not be empty, or size() - 1 would wrap around.
      return answers[std::min(i, answers.size() - 1)];
    });
    ClearSettingsRecord(&channel.settings);
    channel.tries = 3;
    EXPECT_EQ(VerCommand(channel, 1), c.result);
    EXPECT_EQ(peer.count("get -ver\r"), c.exchanges);
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
  }
}

// Unlike an unreadable answer, silence isn't followed by another round: the two questions heard
// are the two tries of one command.
TEST_F(IdentificationTest, SilenceEndsAtOnce) {
  play([](const std::string&) -> PeerReply { return ""; });
  channel.tries = 2;
  EXPECT_EQ(VerCommand(channel, 1), kDeviceNoAnswer);
  EXPECT_EQ(peer.count("get -ver\r"), 2u);
}

}  // namespace
