/*
 * Checks the two maintenance operations, erasing the data memory and reading or setting the clock,
 * against an option store that plays the instrument. The fixture fixes the time zone, connects,
 * and gives the channel the same name the instrument reports, which EraseData needs before it
 * sends its "yes". The tests then script single answers or hold options, call EraseData or
 * DeviceTime, and compare the result code, the returned value, the log and the commands heard.
 * Capability bits and the firmware flag in channel.settings pick the command form, so the tests
 * change them directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "channel_codes.h"
#include "device_maintenance.h"
#include "logger_fixture.h"

namespace {

// Instrument time of a local date and time (the instrument counts local
// time, so no zone enters).
int32_t InstrumentTime(int year, int month, int day, int hour, int minute, int second) {
  // struct tm counts years from 1900 and months from 0, hence the two subtractions below.
  struct tm parts {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm takes the fields as UTC and ignores TZ, so the zone set by the fixture can't shift the
  // expected value; mktime would apply it.
  return static_cast<int32_t>(timegm(&parts) - kUnixTimeOf2000);
}

// Runs the suite in a zone with daylight saving, so that local and
// instrument time differ from UTC.
class MaintenanceTest : public LoggerTest {
 protected:
  OptionStore logger{"TL30 2.05"};
  // TZ belongs to the whole process, so the old value is put back after each test. hadZone tells
  // an unset variable from an empty one.
  std::string savedZone;
  bool hadZone = false;

  void SetUp() override {
    const char* zone = std::getenv("TZ");
    hadZone = zone != nullptr;
    if (zone) savedZone = zone;
    // One hour ahead of UTC, two in summer, from the last Sunday of March to the last Sunday of
    // October. The C library takes up the change through tzset().
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    logger.Hold("-i", "LOG1");
    connectTo(logger, 1);
    // Must equal the "-i" value held above, or EraseData stops with an identity mismatch.
    std::strcpy(channel.settings.deviceName, "LOG1");
  }
  void TearDown() override {
    if (hadZone) setenv("TZ", savedZone.c_str(), 1); else unsetenv("TZ");
    tzset();
    LoggerTest::TearDown();
  }
};

// The empty yesAnswer doubles as an expectation: it makes the test demand that no "yes" was heard.
struct EraseCase {
  const char* name;
  std::string nameAnswer;  // answer to "get -i"
  std::string yesAnswer;   // answer to "yes"; empty: "yes" must not be sent
  int32_t result;
  const char* message;
};

TEST_F(MaintenanceTest, EraseChecksTheIdentityFirst) {
  // The name is compared with regard to case, so "log1" doesn't pass for "LOG1". After the "yes",
  // a refusal gives the same code as a reported DataFlash failure, while an answer that is neither
  // of these nor OK is a bad answer.
  const EraseCase cases[] = {
      {"erased", "\rLOG1\r>", "\rOK\r>", 1, "InitializeDevice erased device data"},
      {"name differs in case", "\rlog1\r>", "", kDeviceWrongIdentity,
       "EraseData: Identity mismatch. Class: LOG1, Device: log1"},
      {"name unreadable", "\r\r>", "", kDeviceWrongIdentity,
       "EraseData failed checking the identity of device (error -36)"},
      {"broken data memory", "\rLOG1\r>", "\rDataFlash FAIL\r>", kDeviceDataFlashFailed,
       "EraseData failed due to a broken DataFlash"},
      {"refused", "\rLOG1\r>", "\rERROR\r>", kDeviceDataFlashFailed, nullptr},
      {"other answer", "\rLOG1\r>", "\rbusy\r>", kDeviceBadAnswer, "EraseData failed with error -30"},
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.name);
    logger.Answer("get -i\r", c.nameAnswer);
    // A "yes" that must not be sent would still be answered with OK, so the erase would go through
    // and both the result and the count would give it away.
    logger.Answer("yes\r", c.yesAnswer.empty() ? PeerReply("\rOK\r>") : PeerReply(c.yesAnswer));
    // The peer's list grows over the cases, so each case counts from its own starting point.
    const size_t yesBefore = peer.count("yes\r");
    EXPECT_EQ(EraseData(channel), c.result);
    EXPECT_EQ(peer.count("yes\r") - yesBefore, c.yesAnswer.empty() ? 0u : 1u);
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
  }
}

TEST_F(MaintenanceTest, OldLoggerConfirmsTheEraseWithAnExclamationMark) {
  channel.settings.newFirmware = 0;
  channel.settings.deviceClass = 2;
  // Old firmware gives its name in the "show" answer; the ID here matches the channel's device
  // name.
  logger.Answer("show\r", "\rID: LOG1 Version: 1.65 Radio: 0 Wake: 60 Resets: 1\r>");
  // Nothing follows the '!': waiting for a prompt would take the whole erase time.
  logger.Answer("yes\r", "\rData erased OK!");
  const uint64_t start = clock.Now();
  EXPECT_EQ(EraseData(channel), 1);
  EXPECT_LT(clock.Now() - start, 5000u);
}

TEST_F(MaintenanceTest, ClockReads) {
  struct Case {
    const char* name;
    uint32_t capabilities;  // added to the Tl30's
    uint8_t newFirmware;
    std::string command;
    std::string answer;
    int32_t result;
    int32_t value;
    const char* message;
  };
  // A failed read doesn't leave the caller's value alone: an unreadable or refused answer sets it
  // to -1, and 4294967295, which doesn't fit in int32_t, gives 0. A date without a time is
  // rejected as a whole.
  const Case cases[] = {
      {"date and time after the label", 0, 1, "get -t\r", "\rDate\\Time: 2012-3-4 5:06:07\r>", 1,
       InstrumentTime(2012, 3, 4, 5, 6, 7), "DeviceTime found device date/time 2012-3-4 5:06:07 or "},
      {"date and time without the label", 0, 1, "get -t\r", "\r2020-07-01 23:59:58\r>", 1,
       InstrumentTime(2020, 7, 1, 23, 59, 58), nullptr},
      {"old firmware", 0, 0, "time\r", "\r2012-3-4 5:06:07\r>", 1, InstrumentTime(2012, 3, 4, 5, 6, 7), nullptr},
      {"date only", 0, 1, "get -t\r", "\r2012-3-4\r>", kDeviceBadAnswer, -1, "DeviceTime failed with error -30"},
      {"seconds", kCapClockSeconds, 1, "get -sec\r", "\r400000000\r>", 1, 400000000,
       "DeviceTime found device date/timr 400000000 OrvaSeconds"},
      {"seconds beyond the range", kCapClockSeconds, 1, "get -sec\r", "\r4294967295\r>", kDeviceBadAnswer, 0,
       "DeviceTime found device date/timr 4294967295 OrvaSeconds"},
      {"seconds missing", kCapClockSeconds, 1, "get -sec\r", "\rnone\r>", kDeviceBadAnswer, -1, nullptr},
      {"refused", kCapClockSeconds, 1, "get -sec\r", "\rERROR\r>", kDeviceBadAnswer, -1, nullptr},
  };
  // The cases add capability bits and change the firmware flag. Without going back to this copy, a
  // case would inherit kCapClockSeconds from the one before and use the wrong command.
  const DeviceSettingsRecord identified = channel.settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel.settings = identified;
    channel.settings.capabilityMask |= c.capabilities;
    channel.settings.newFirmware = c.newFirmware;
    // The 1 limits the scripted answer to one use, so it can't serve a later case with the same
    // command.
    logger.Answer(c.command, c.answer, 1);
    // Differs from the values expected below, so a match proves that DeviceTime wrote it.
    int32_t value = 12345;
    const size_t heard = peer.count(c.command);
    EXPECT_EQ(DeviceTime(channel, &value, 0), c.result);
    EXPECT_EQ(value, c.value);
    // A bad or refused answer isn't asked for again; this channel has one try.
    EXPECT_EQ(peer.count(c.command), heard + 1);
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
  }
  EXPECT_EQ(DeviceTime(channel, nullptr, 0), kDeviceMissingArgument);
  int32_t value = 5;
  channel.settings.capabilityMask &= ~kCapClock;
  EXPECT_EQ(DeviceTime(channel, &value, 0), kDeviceUnsupported);
  EXPECT_EQ(value, -1);
}

TEST_F(MaintenanceTest, ClockSetInDateAndTimeForm) {
  // Held empty, so the values read back below can only come from the set commands.
  logger.Hold("-t", "");
  logger.Hold("-d", "");
  int32_t value = InstrumentTime(2012, 3, 4, 5, 6, 7);
  EXPECT_EQ(DeviceTime(channel, &value, 1), 1);
  // The commands carry numbers without leading zeros, while the log pads minutes and seconds:
  // 5:6:7 against 5:06:07.
  EXPECT_EQ(logger.Value("-t"), "5:6:7");
  EXPECT_EQ(logger.Value("-d"), "2012-3-4");
  EXPECT_TRUE(logged("DeviceTime set device time to 5:06:07"));
  EXPECT_TRUE(logged("DeviceTime set device date to 2012-3-4"));

  // "Now": the computer's local time, returned as instrument time.
  value = 0;
  // Taken before the call, so it gives a lower bound. The 2 seconds allowed below cover the clock
  // moving on during the exchange.
  time_t before = time(nullptr);
  EXPECT_EQ(DeviceTime(channel, &value, 1), 1);
  struct tm local {};
  localtime_r(&before, &local);
  // tm_gmtoff is the zone's distance from UTC in seconds, 3600 or 7200 here. Adding it turns UTC
  // into the local time the instrument counts.
  const int32_t expected = static_cast<int32_t>(before + local.tm_gmtoff - kUnixTimeOf2000);
  EXPECT_GE(value, expected);
  EXPECT_LE(value, expected + 2);
  const std::vector<std::string> commands = peer.commands();
  ASSERT_GE(commands.size(), 2u);
  // The time goes out first and the date after it.
  EXPECT_EQ(commands[commands.size() - 2].compare(0, 7, "set -t "), 0);
  EXPECT_EQ(commands.back().compare(0, 7, "set -d "), 0);

  // A refused time does not undo a date the instrument took.
  logger.Answer("set -t 5:6:7\r", "\rERROR\r>", 1);
  value = InstrumentTime(2012, 3, 4, 5, 6, 7);
  EXPECT_EQ(DeviceTime(channel, &value, 1), 1);

  // Zero stands for "now", but a negative value is rejected.
  value = -5;
  EXPECT_EQ(DeviceTime(channel, &value, 1), kDeviceInvalidValue);
}

TEST_F(MaintenanceTest, ClockSetInSecondsForm) {
  // Added to the clock capability already there; with both present, the seconds form is used.
  channel.settings.capabilityMask |= kCapClockSeconds;
  logger.Hold("-sec", "");
  int32_t value = 400000000;
  EXPECT_EQ(DeviceTime(channel, &value, 1), 1);
  EXPECT_EQ(logger.Value("-sec"), "400000000");
  EXPECT_EQ(peer.count("set -t 5:6:7\r"), 0u);
  EXPECT_TRUE(logged("DeviceTime set device orvaseconds to 400000000"));

  // Neither OK nor a refusal, so it counts as a bad answer. It replaces the held "-sec" option for
  // one exchange.
  logger.Answer("set -sec 400000000\r", "\rhm\r>", 1);
  EXPECT_EQ(DeviceTime(channel, &value, 1), kDeviceBadAnswer);
  EXPECT_TRUE(logged("DeviceTime failed with error -30"));
}

}  // namespace
