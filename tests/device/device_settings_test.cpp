/*
 * Runs DeviceSettings, which reads or writes the settings named by a bit mask, against an option
 * store loaded with a full set of Tl30 values. One test reads the whole set, changes some fields
 * and writes it back; a table of runs pins the command order, the mask returned and what ends a
 * run early. The mask is both input and output: it comes back with the settings that were really
 * handled. Others cover an unsupported old logger, bad arguments, cancelling through the progress
 * hook, and keeping passwords out of both the log and the debug echo.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "channel_codes.h"
#include "device_settings.h"
#include "logger_fixture.h"
#include "tl30_settings.h"

namespace {

class DeviceSettingsTest : public LoggerTest {
 protected:
  OptionStore logger{"TL30 2.05"};

  // Loads the values but doesn't connect, because several tests script special answers before the
  // instrument is identified.
  void SetUp() override { HoldTl30Settings(logger); }

  // Commands heard since the count `from`, in order.
  std::vector<std::string> heardSince(size_t from) const {
    std::vector<std::string> all = peer.commands();
    return {all.begin() + static_cast<long>(from), all.end()};
  }
};

TEST_F(DeviceSettingsTest, WholeTl30ReadAndWrite) {
  connectTo(logger);
  DeviceSettingsRecord record{};
  // In: the settings wanted. Out: the settings obtained.
  uint32_t mask = kTl30WholeMask;
  ASSERT_EQ(DeviceSettings(channel, &record, &mask, 0), 1) << logText();
  EXPECT_EQ(mask, kTl30WholeMask);
  EXPECT_EQ(record.settingsMask & kTl30WholeMask, kTl30WholeMask);
  EXPECT_STREQ(record.deviceName, "LOG1");
  EXPECT_STREQ(record.deviceId, "ST01");
  EXPECT_STREQ(record.site, "North field");
  EXPECT_STREQ(record.serialNumber, "SN1234");
  EXPECT_DOUBLE_EQ(record.latitude, -33.5);
  EXPECT_DOUBLE_EQ(record.longitude, 151.25);
  EXPECT_EQ(record.timeZone, 40);
  EXPECT_EQ(record.wakeInterval, 600);
  EXPECT_EQ(record.padcRate, 400);
  EXPECT_EQ(record.trait, 0x4009u);
  EXPECT_EQ(record.radioMode, 2);
  EXPECT_EQ(record.radioChannel, 3);
  EXPECT_EQ(record.radioSubChannel, 0x1A2B);
  EXPECT_STREQ(record.radioVersion, "10F3");
  EXPECT_EQ(record.depths[2], 30);
  EXPECT_EQ(record.ports[1], 2);
  EXPECT_EQ(record.adc15Offsets[4], 101);
  EXPECT_STREQ(record.apnPassword, kApnPassword.c_str());
  EXPECT_STREQ(record.authKey, kAuthKey.c_str());
  EXPECT_STREQ(record.host, "data.example.net");
  EXPECT_EQ(record.ipPort, 4001);
  // The version is kept as a whole number: 2.05 becomes 205.
  EXPECT_EQ(record.version, 205);

  // Write it back changed; the version and the radio version are not written.
  std::strcpy(record.site, "South field");
  record.wakeInterval = 900;
  record.radioChannel = 5;
  record.adc30Slopes[0] = 11;
  std::strcpy(record.apnPassword, "other-pass");
  // Shows that a write leaves the caller's record as it was.
  const DeviceSettingsRecord written = record;
  // A write drops the version bit from the returned mask, as the run "write skips the version"
  // shows, so it is left out here to let the mask come back unchanged.
  mask = kTl30WholeMask & ~(kSettingVersion | kSettingRadioVersion);
  const size_t before = peer.commands().size();
  ASSERT_EQ(DeviceSettings(channel, &record, &mask, 1), 1) << logText();
  EXPECT_EQ(mask, kTl30WholeMask & ~(kSettingVersion | kSettingRadioVersion));
  EXPECT_EQ(std::memcmp(&record, &written, sizeof record), 0);
  EXPECT_EQ(logger.Value("-site"), "South field");
  EXPECT_EQ(logger.Value("-w"), "900");
  EXPECT_EQ(logger.Value("-rch"), "5");
  // One slope was changed, but the command carries the whole list of eleven numbers. The others
  // have to come from the record that was read before.
  EXPECT_EQ(logger.Value("-adc30"), "11 20 30 40 50 60 70 80 90 100 39");
  EXPECT_EQ(logger.Value("-passwd"), "other-pass");
  EXPECT_EQ(logger.Value("-trait"), "246");
  const std::vector<std::string> sent = heardSince(before);
  // Pins the ends of the write order: the name first, the port last.
  EXPECT_EQ(sent.front(), "set -i LOG1\r");
  EXPECT_EQ(sent.back(), "set -ipport 4001\r");
}

// One call of DeviceSettings with the state before it and all that should be seen after it. The
// mask isn't compared when the result is kDeviceNoAnswer.
struct RunCase {
  const char* name;
  std::function<void(OptionStore&)> arrange;  // before connecting
  bool identify;      // identify before the run (else the version is unknown)
  uint32_t mask;
  int mode;
  int32_t result;
  uint32_t maskOut;
  std::vector<std::string> commands;  // heard during the run, in order (checked when not empty)
  const char* message;                // in the log, or nullptr
  uint32_t recordMaskLacks = 0;       // bits the caller's record mask must not hold afterwards
  uint8_t kind = kConnectionSerial;
};

TEST_F(DeviceSettingsTest, RunCases) {
  // A read adds the version bit, and a radio bit pulls in a read of the trait first; a trait of
  // 255 means no radio, so "get -rch" isn't sent and the run is partial. A refused or unreadable
  // setting costs its own bit and the run goes on, but an echo or an empty name ends it. After
  // silence on a serial link, the version is asked again and the setting repeated once; over the
  // radio the run just ends. Unknown bits are ignored on a read and rejected on a write.
  const RunCase cases[] = {
      {"version alone", nullptr, false, 0, 0, 1, kSettingVersion, {"get -ver\r"}, nullptr},
      {"trait first for a radio bit", nullptr, true, kSettingRadioChannel, 0, 1,
       kSettingVersion | kSettingTrait | kSettingRadioChannel, {"get -trait\r", "get -rch\r"}, nullptr},
      {"no radio", [](OptionStore& l) { l.Hold("-trait", "255"); }, true,
       kSettingRadioChannel | kSettingWakeInterval, 0, kDevicePartial,
       kSettingVersion | kSettingTrait | kSettingWakeInterval, {"get -w\r", "get -trait\r"}, nullptr},
      {"missing capability", [](OptionStore& l) { l.Answer("get -ver\r", "\rTL3B 2.04\r>"); }, true,
       kSettingSite | kSettingWakeInterval, 0, kDevicePartial, kSettingVersion | kSettingWakeInterval,
       {"get -w\r"}, nullptr},
      {"write skips the version", nullptr, true, kSettingVersion | kSettingWakeInterval, 1, 1,
       kSettingWakeInterval, {"set -w 0\r"}, "WakeCommand set device measurment interval to 0"},
      {"write of nothing known", nullptr, true, 0x40000000, 1, kDeviceUnsupported, 0, {}, nullptr},
      {"refused write", [](OptionStore& l) { l.Answer("set -w 0\r", "\rERROR\r>"); }, true,
       kSettingWakeInterval, 1, kDevicePartial, 0, {"set -w 0\r"}, "WakeCommand failed with error -34"},
      {"latitude fails", [](OptionStore& l) { l.Hold("-lat", "none"); }, true,
       kSettingLatitude | kSettingLongitude, 0, kDevicePartial, kSettingVersion | kSettingLongitude,
       {"get -lat\r", "get -long\r"}, "LatitudeCommand failed with error -31", kSettingLatitude},
      {"echo ends the run", [](OptionStore& l) { l.Answer("get -devid\r", "get -devid\r\r>"); }, true,
       kSettingDeviceId | kSettingSite, 0, kDeviceEcho, kSettingVersion, {"get -devid\r"}, nullptr},
      {"empty name ends the run", [](OptionStore& l) { l.Answer("get -i\r", "\r\r>"); }, true,
       kSettingName | kSettingSite, 0, kDeviceEmptyName, kSettingVersion, {"get -i\r"}, nullptr},
      {"stops answering once", [](OptionStore& l) { l.Answer("get -site\r", "", 1); }, true,
       kSettingSite | kSettingWakeInterval, 0, 1, kSettingVersion | kSettingSite | kSettingWakeInterval,
       {"get -site\r", "get -ver\r", "get -site\r", "get -w\r"}, "******: DeviceSettings re-connected to device"},
      {"stops answering for good", [](OptionStore& l) { l.Answer("get -site\r", ""); }, true,
       kSettingSite | kSettingWakeInterval, 0, kDeviceNoAnswer, 0,
       {"get -site\r", "get -ver\r", "get -site\r"}, nullptr},
      {"no reconnect over the radio", [](OptionStore& l) { l.Answer("get -site\r", ""); }, true,
       kSettingSite | kSettingWakeInterval, 0, kDeviceNoAnswer, 0, {"get -site\r"}, nullptr, 0, kConnectionRadio},
      {"unknown bits", nullptr, true, 0x40000000, 0, 1, kSettingVersion, {}, nullptr},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the standard values, so answers scripted by an earlier arrange() don't
    // carry over. arrange() runs last because it replaces some of them.
    logger = OptionStore("TL30 2.05");
    HoldTl30Settings(logger);
    if (c.arrange) c.arrange(logger);
    // Forgets the identity from the case before, which "version alone" depends on. It also
    // explains the "set -w 0" of the write cases: their wake interval was never read.
    ClearSettingsRecord(&channel.settings);
    openAs(c.kind, 1);
    play(logger.Responder());
    if (c.identify) {
      // Done before the count is taken, so this "get -ver" doesn't show up among the commands of
      // the run.
      ASSERT_EQ(VerCommand(channel, 1), 1);
    }
    // Marks both coordinates as known beforehand. When reading the latitude then fails, its old
    // bit has to go, which recordMaskLacks checks at the end.
    channel.settings.settingsMask = kSettingLatitude | kSettingLongitude;
    const size_t before = peer.commands().size();
    // A write takes the identity with the settings; a read fills the record.
    DeviceSettingsRecord record = c.mode == 1 ? channel.settings : DeviceSettingsRecord{};
    uint32_t mask = c.mask;
    EXPECT_EQ(DeviceSettings(channel, &record, &mask, c.mode), c.result) << logText();
    if (c.result != kDeviceNoAnswer) {
      EXPECT_EQ(mask, c.maskOut);
    }
    if (!c.commands.empty()) {
      EXPECT_EQ(heardSince(before), c.commands);
    }
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << logText();
    }
    EXPECT_EQ(record.settingsMask & c.recordMaskLacks, 0u);
    // Called by hand so that each case ends with its own clean-up. gtest calls it once more after
    // the test, so it has to cope with a fixture already torn down.
    TearDown();
  }
}

TEST_F(DeviceSettingsTest, OldTl3Below110LeavesTheCallersRecordAlone) {
  // Refusing "get -ver" makes the instrument count as a Tl3 with old firmware. Its version then
  // comes from "show": 1.09, just below the supported 1.10.
  logger.Answer("get -ver\r", "\rERROR\r>");
  logger.Answer("show\r", "\rID: OLD1 Version: 1.09 Radio: 0 Wake: 60 Resets: 1\r>");
  connectTo(logger, 1);
  DeviceSettingsRecord record;
  // A filler other than zero, so that clearing the record would be noticed as well as filling it.
  std::memset(&record, 0x5A, sizeof record);
  const DeviceSettingsRecord untouched = record;
  uint32_t mask = kSettingName;
  EXPECT_EQ(DeviceSettings(channel, &record, &mask, 0), kDeviceNotInThisBuild);
  EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
  EXPECT_TRUE(logged("DeviceSettings: old StoreKeep model 007 not supported"));
}

TEST_F(DeviceSettingsTest, ArgumentsAndCancel) {
  connectTo(logger, 1);
  DeviceSettingsRecord record{};
  uint32_t mask = kSettingSite;
  EXPECT_EQ(DeviceSettings(channel, nullptr, &mask, 0), kDeviceMissingArgument);
  // The mode is 0 for a read and 1 for a write; 2 is neither.
  EXPECT_EQ(DeviceSettings(channel, &record, &mask, 2), kDeviceInvalidValue);

  int calls = 0;
  std::vector<int> stages;
  channel.options.progressHookOn = 1;
  // Returning false cancels the run. The first call gives 1 < 2 and goes on, the second gives 2 <
  // 2 and stops, after one of the two settings. The third entry, stage 2, is the closing call that
  // still comes after the cancel.
  channel.setProgressHook([&](uint32_t, uint32_t, int stage) {
    stages.push_back(stage);
    return ++calls < 2;
  });
  mask = kSettingSite | kSettingWakeInterval;
  EXPECT_EQ(DeviceSettings(channel, &record, &mask, 0), kDeviceCancelled);
  EXPECT_EQ(stages, (std::vector<int>{1, 1, 2}));
  EXPECT_TRUE(logged("DeviceSettings canceled by user after getting 1 of 2 settings"));
}

// Runs `body` with the process's standard error going to `path`.
void WithStandardErrorIn(const std::string& path, const std::function<void()>& body) {
  // Text still buffered belongs to the old target and must leave before the descriptor changes.
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Both checks come before the redirection, so a failure here returns with standard error still
  // in place.
  ASSERT_GE(saved, 0);
  ASSERT_GE(file, 0);
  // Descriptor 2 now refers to the file by itself, so the first descriptor can be closed.
  dup2(file, 2);
  close(file);
  body();
  // Without this flush, buffered text from body() would go to the restored standard error and be
  // missing from the file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
}

TEST_F(DeviceSettingsTest, SecretsNeverReachTheLogOrTheEcho) {
  connectTo(logger);
  ChannelOptions options = channel.options;
  // Turns on the echo to standard error, which the test captures in a file.
  options.debugEchoMode = 3;
  ASSERT_EQ(ConfigureChannel(channel, &options, 1), 1);
  const std::string echoPath = dir.file("echo.txt");
  WithStandardErrorIn(echoPath, [&] {
    DeviceSettingsRecord record{};
    uint32_t mask = kTl30WholeMask;
    EXPECT_EQ(DeviceSettings(channel, &record, &mask, 0), 1);
    // The write matters as much as the read: there the passwords travel in the command itself, not
    // in the answer.
    mask = kTl30WholeMask & ~(kSettingVersion | kSettingRadioVersion);
    EXPECT_EQ(DeviceSettings(channel, &record, &mask, 1), 1);
  });
  const std::string echo = ReadWholeFile(echoPath);
  // Proves that commands and answers really were echoed; in an empty file the search for secrets
  // would pass without meaning anything.
  EXPECT_NE(echo.find("get -site"), std::string::npos);
  EXPECT_NE(echo.find("North field"), std::string::npos);
  for (const std::string& secret : {kApnPassword, kAuthKey}) {
    EXPECT_EQ(echo.find(secret), std::string::npos) << secret;
    EXPECT_FALSE(logged(secret)) << secret;
  }
  EXPECT_TRUE(logged("APNPasswdCommand set APN password to \"******\""));
}

}  // namespace
