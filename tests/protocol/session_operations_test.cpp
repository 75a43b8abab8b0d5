/*
 * Checks how a session turns raw replies into values and result codes, for the battery, the
 * firmware self-check and the general text and number reads. Each table row pairs one reply with
 * the code and the log line or value it must give, and the loop plays it to the shared session
 * through a newly started instrument. The value reads also pin the number of attempts: a usable
 * answer is asked for once, a failing one three times.
 */
#include <cstring>

#include "channel_codes.h"
#include "protocol_codes.h"
#include "session_fixture.h"

namespace {

TEST_F(SessionTest, BatteryAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    int32_t result;
    int32_t percent;
    const char* message;
  } cases[] = {
      {"number", Prompted("85"), 1, 85, "DPCheckBattery: 85% battery"},
      {"number after blanks", Prompted("  7 %"), 1, 7, "DPCheckBattery: 7% battery"},
      {"text", Prompted("low"), kProtocolBadAnswer, -1, "DPCheckBattery failed to parse battery power"},
      {"too large", Prompted("99999999999"), kProtocolBadAnswer, -1, "DPCheckBattery failed to parse battery power"},
      {"none", "\r\r>", kDeviceEmptyAnswer, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    connectTo(Instrument("HR 1.38", {{"get -batt\r", c.answer}}));
    // A preset that no row expects: a failed call must overwrite it with -1 and not leave an old
    // reading in place. Blanks before the number and text after it are ignored, so "  7 %" gives
    // 7, while 99999999999 is beyond 32 bits and counts as unparsable.
    int32_t percent = 50;
    EXPECT_EQ(session->DPCheckBattery(&percent), c.result);
    EXPECT_EQ(percent, c.percent);
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
    session->DPDisconnect(false);
  }
  // The last round has disconnected, so this result shows that the pointer is checked before the
  // connection matters.
  EXPECT_EQ(session->DPCheckBattery(nullptr), kProtocolMissingArgument);
}

TEST_F(SessionTest, FirmwareSelfCheck) {
  struct Case {
    const char* name;
    std::string answer;
    bool init;
    int32_t result;
    const char* message;
  } cases[] = {
      {"good", Prompted("Code Good!"), false, 1, "DPCheckFirmware: Device reports good firmware code!"},
      {"good after init", Prompted("Init...\rCode Good!"), true, 1,
       "DPCheckFirmware: Device reports good firmware code!"},
      {"corrupt", Prompted("Code Corrupt!"), false, kProtocolFirmwareCorrupt,
       "DPCheckFirmware: Device reports corrupt firmware code!"},
      {"neither", Prompted("Checking"), false, kProtocolBadAnswer,
       "DPCheckFirmware can't determine firmware code status"},
      {"refused", Prompted("ERROR"), false, kDeviceRefused,
       "DPCheckFirmware can't determine firmware code status (error -34)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    // Only the expected form is among the instrument's answers; the other one would be refused and
    // give -34.
    const std::string command = c.init ? "post -init\r" : "post\r";
    connectTo(Instrument("TL30 2.05", {{command, c.answer}}));
    EXPECT_EQ(session->DPCheckFirmware(c.init), c.result);
    EXPECT_GE(peer.count(command), 1u);
    EXPECT_TRUE(logged(c.message)) << logText();
    session->DPDisconnect(false);
  }
}

TEST_F(SessionTest, ValueReplyShapes) {
  struct Case {
    const char* name;
    // In "\r>" the prompt stands where the value should start, which is a bad answer, while
    // "\r\r>" has an empty line before the prompt and is reported as empty.
    std::string reply;
    int32_t result;
    std::string value;
    size_t attempts;
  } cases[] = {
      {"text", Prompted("Field 7"), 1, "Field 7", 1},
      {"text after CR LF", "\r\nField 7\r\n>", 1, "Field 7", 1},
      {"cut to the maximum", Prompted("ABCDEFGHIJKLMNOP"), 1, "ABCDEFGHIJ", 1},
      {"only the prompt", "\r>", kProtocolBadAnswer, "", 3},
      {"Error", Prompted("Error 12"), kProtocolBadAnswer, "", 3},
      {"empty answer", "\r\r>", kDeviceEmptyAnswer, "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    connectTo(Instrument("HG9 2.10", {{"get -site\r", c.reply}}));
    // Room for the maximum of 10 characters and the terminator: the 16 letters are cut to
    // ABCDEFGHIJ. The old text shows that a failed read empties the buffer.
    char value[11] = "stale";
    EXPECT_EQ(session->GetValueString("get -site", 2000, value, 10), c.result);
    EXPECT_EQ(std::string(value), c.value);
    EXPECT_EQ(peer.count("get -site\r"), c.attempts);
    if (c.result == 1) {
      EXPECT_TRUE(logged("GetValueString found get -site \"" + c.value + "\""));
    } else {
      EXPECT_TRUE(logged("GetValueString received error " + std::to_string(c.result) + " executing command \"get -site\""));
    }
    if (std::string(c.name) == "only the prompt") {
      EXPECT_TRUE(logged("GetValueString found a leading prompt character executing command \"get -site\""));
    }
    session->DPDisconnect(false);
  }
}

TEST_F(SessionTest, NumberReplyShapes) {
  struct Case {
    const char* name;
    // The number is looked for after the first carriage return, with a line feed skipped:
    // "\r42\r>" gives 42, but "42\r>" has only the prompt there and fails.
    std::string reply;
    int32_t result;
    long value;
  } cases[] = {
      {"number on its line", "\r42\r>", 1, 42},
      {"negative after CR LF", "\r\n-7\r\n>", 1, -7},
      {"number before the first CR", "42\r>", kProtocolBadAnswer, 0},
      {"no number", Prompted("none"), kProtocolBadAnswer, 0},
      {"beyond a long", Prompted("99999999999999999999999"), kProtocolBadAnswer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    connectTo(Instrument("HG9 2.10", {{"get -int\r", c.reply}}));
    long value = 0;
    EXPECT_EQ(session->GetValueLong("get -int", 2000, &value), c.result);
    if (c.result == 1) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(peer.count("get -int\r"), 1u);
      EXPECT_TRUE(logged("GetValueLong found get -int \"" + std::to_string(c.value) + "\""));
    } else {
      EXPECT_EQ(peer.count("get -int\r"), 3u);
      EXPECT_TRUE(logged("GetValueLong received error -30 executing command \"get -int\""));
    }
    session->DPDisconnect(false);
  }
}

TEST_F(SessionTest, ValueReadsRefuseMissingArguments) {
  char text[4];
  long number = 0;
  EXPECT_EQ(session->GetValueString(nullptr, 2000, text, 3), kProtocolMissingArgument);
  EXPECT_EQ(session->GetValueString("", 2000, text, 3), kProtocolMissingArgument);
  EXPECT_EQ(session->GetValueString("get -site", 2000, nullptr, 3), kProtocolMissingArgument);
  EXPECT_EQ(session->GetValueLong("get -int", 2000, nullptr), kProtocolMissingArgument);
  // A command that is present but 511 characters long gets another code than a missing one. The
  // temporary string lives until the call has returned, so its pointer stays valid.
  EXPECT_EQ(session->GetValueLong(std::string(511, 'x').c_str(), 2000, &number), kProtocolInvalidValue);
}

}  // namespace
