// Settings, clock and data erase of the simulated loggers on a port in
// memory, through the channel: what the host reads and writes is what the
// instrument keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "channel_codes.h"
#include "connection.h"
#include "device_maintenance.h"
#include "device_settings.h"
#include "humo_protocol.h"
#include "instrument_types.h"
#include "memory_sim.h"
#include "log_fixture.h"
#include "virtual_clock.h"

namespace {

// Every settings-mask bit.
constexpr uint32_t kWholeMask = 0x0FFFFFFF;
// A write takes neither the version nor the radio version.
constexpr uint32_t kWritable = kWholeMask & ~(kSettingVersion | kSettingRadioVersion);

// Each test drives one channel against a simulator it starts with Connect. Expected values are
// checked on both sides: in the record the channel fills and in the state the simulator keeps.
class SettingsSimTest : public ::testing::Test, protected LogFixture {
 protected:
  SettingsSimTest() : LogFixture(kLogDetail) {}
  // Declared before the channel and the simulator, which both refer to it: members are built in
  // this order and destroyed in reverse, so the clock outlives them.
  VirtualClock clock;
  Humo_Protocol channel{&log, &clock};
  std::unique_ptr<MemorySim> sim;

  // Starts a simulated `type` running `version` and connects to it.
  void Connect(int type, const char* version, SimFaults faults = {}, bool oldFirmware = false) {
    SimOptions options;
    options.type = type;
    options.version = version;
    options.faults = faults;
    options.oldFirmware = oldFirmware;
    // Drops the old simulator before the new one is built; assigning alone would build the second
    // while the first still existed under the same name.
    sim.reset();
    sim = std::make_unique<MemorySim>(options, "instrument", clock);
    ASSERT_EQ(sim->Start(), 1);
    ConnectionParams params;
    params.portName = sim->PortName();
    params.connectionKind = kConnectionSerial;
    ASSERT_GT(ConnectDevice(channel, &params), 0) << ReadWholeFile(logPath);
  }
  // Tests that loop over instruments also call this between cases, and GoogleTest calls it once
  // more at the end. It must therefore stand a channel already disconnected and an empty `sim`.
  void TearDown() override {
    DisconnectDevice(channel, 0);
    sim.reset();
  }
  // Asks the simulator, not the channel, so a write is checked without relying on the channel's
  // read.
  std::string kept(const std::string& key) const { return sim->Snapshot().Setting(key); }
};

// A Tl30 with a radio and a cellular modem.
SimFaults Cellular() {
  SimFaults faults;
  faults.cellular = true;
  return faults;
}

TEST_F(SettingsSimTest, Tl30WholeMaskReadAndWrite) {
  Connect(kTypeTL30, "2.05", Cellular());
  DeviceSettingsRecord record{};
  // The mask goes both ways: the call takes the settings asked for and leaves the settings it
  // handled. It has to be set again before the next call.
  uint32_t mask = kWholeMask;
  // The last argument picks the direction: 0 reads into the record, 1 writes from it.
  ASSERT_EQ(DeviceSettings(channel, &record, &mask, 0), 1) << ReadWholeFile(logPath);
  EXPECT_EQ(mask, kWholeMask);
  EXPECT_STREQ(record.deviceName, "NODE30");
  EXPECT_STREQ(record.serialNumber, "TL30-01234");
  EXPECT_STREQ(record.versionText, "TL30 2.05");
  EXPECT_EQ(record.trait, 0x4009u);
  EXPECT_EQ(record.radioSubChannel, 0x1F);
  EXPECT_STREQ(record.radioVersion, "1A2B");
  EXPECT_EQ(record.wakeInterval, 900);
  EXPECT_EQ(record.timeZone, -32);
  EXPECT_EQ(record.depths[3], 255);
  EXPECT_DOUBLE_EQ(record.longitude, 151.25);
  EXPECT_EQ(record.adc15Slopes[4], 91);
  EXPECT_STREQ(record.apnPassword, "s3cret-pass");
  EXPECT_STREQ(record.authKey, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(record.ipPort, 4001);

  // The edits go on top of the record just read, so the fields not touched here are written back
  // with the values they had.
  std::strcpy(record.site, "South field");
  std::strcpy(record.deviceName, "TL30B");
  record.latitude = 12.25;
  record.timeZone = -20;
  record.radioChannel = 5;
  record.depths[3] = 40;
  record.adc30Offsets[0] = 21;
  std::strcpy(record.apnPassword, "new-pass-9");
  std::strcpy(record.authKey, "fedcba9876543210fedcba9876543210");
  mask = kWritable;
  ASSERT_EQ(DeviceSettings(channel, &record, &mask, 1), 1) << ReadWholeFile(logPath);
  EXPECT_EQ(mask, kWritable);
  EXPECT_EQ(kept("site"), "South field");
  EXPECT_EQ(kept("name"), "TL30B");
  // The instrument keeps the latitude as text with a sign and five decimals, so 12.25 becomes
  // "+12.25000".
  EXPECT_EQ(kept("lat"), "+12.25000");
  EXPECT_EQ(kept("tz"), "-20");
  EXPECT_EQ(kept("rch"), "5");
  // Index 3 is the fourth depth, which read 255 before the write and is now 40.
  EXPECT_EQ(kept("depth"), "10 20 30 40 255");
  // The offsets start at the second number of this setting: adc30Offsets[0], set to 21, lands
  // after the leading 10.
  EXPECT_EQ(kept("adc30"), "10 21 30 40 50 60 70 80 90 100 39");
  EXPECT_EQ(kept("passwd"), "****");  // the state never shows a secret

  // Read back: what the instrument keeps is what was written.
  DeviceSettingsRecord again{};
  mask = kWholeMask;
  ASSERT_EQ(DeviceSettings(channel, &again, &mask, 0), 1);
  // The channel does return the secret in full, unlike the simulator's snapshot, so this is where
  // the written password can be compared.
  EXPECT_STREQ(again.apnPassword, "new-pass-9");
  EXPECT_STREQ(again.authKey, "fedcba9876543210fedcba9876543210");
  EXPECT_EQ(again.adc30Offsets[0], 21);
  EXPECT_DOUBLE_EQ(again.latitude, 12.25);

  // Covers the secrets first held and those written over them, since both passed through the
  // channel while the log was being kept.
  for (const char* secret : {"s3cret-pass", "new-pass-9", "0123456789abcdef0123456789abcdef",
                             "fedcba9876543210fedcba9876543210"}) {
    EXPECT_FALSE(logged(secret)) << secret;
    EXPECT_EQ(SnapshotJson(sim->Snapshot()).find(secret), std::string::npos) << secret;
  }
}

TEST_F(SettingsSimTest, EachLoggerAnswersTheSettingsOfItsCapabilities) {
  struct Case {
    int type;
    const char* version;
    // Also the base for the write-back below, less the bits a write doesn't take.
    uint32_t supported;  // what a read of every bit brings back
    bool traitWritable;  // only instruments with the extended settings take their trait
  };
  const Case cases[] = {
      {kTypeNX7, "1.00", 0x703FFFF, true},    // no build text, no cellular modem
      {kTypeQLG, "1.00", 0x703E3FF, true},    // and no radio
      {kTypeRB, "1.09", 0x1D0F, false},       // identity, trait, radio, data parameter
      {kTypeTL3B, "2.04", 0x800007F, false},  // identity, measurement, ports, build text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(InstrumentTypeCode(c.type));
    Connect(c.type, c.version);
    DeviceSettingsRecord record{};
    uint32_t mask = kWholeMask;
    // Asking for more than the instrument has isn't a failure: the result is kDevicePartial, and
    // the mask tells which settings came back.
    EXPECT_EQ(DeviceSettings(channel, &record, &mask, 0), kDevicePartial);
    EXPECT_EQ(mask, c.supported);
    // Writing back what was read succeeds for all of it.
    mask = c.supported & ~(kSettingVersion | kSettingRadioVersion | (c.traitWritable ? 0u : static_cast<uint32_t>(kSettingTrait)));
    // Kept aside because the call overwrites `mask` with what it wrote.
    const uint32_t asked = mask;
    EXPECT_EQ(DeviceSettings(channel, &record, &mask, 1), 1) << ReadWholeFile(logPath);
    EXPECT_EQ(mask, asked);
    // Disconnects and drops this instrument before the next case connects through the same
    // channel.
    TearDown();
  }
}

TEST_F(SettingsSimTest, EraseChecksTheNameThenErases) {
  Connect(kTypeTL30, "2.05");
  // Identification alone does not tell the name: nothing is erased.
  EXPECT_EQ(EraseData(channel), kDeviceWrongIdentity);
  // The simulator's own count shows that the refusal came before any erase, not after one.
  EXPECT_EQ(sim->Snapshot().dataErases, 0u);
  DeviceSettingsRecord record{};
  uint32_t mask = kSettingName;
  // EraseData is given the channel alone, so this read is what lets the channel know the name; the
  // record itself isn't passed on.
  ASSERT_EQ(DeviceSettings(channel, &record, &mask, 0), 1);
  EXPECT_EQ(EraseData(channel), 1);
  EXPECT_EQ(sim->Snapshot().dataErases, 1u);
}

TEST_F(SettingsSimTest, BrokenDataMemory) {
  SimFaults faults;
  faults.dataFlashFail = true;
  Connect(kTypeTL30, "2.05", faults);
  // Fills in the name directly instead of reading it, so that the erase gets past the name check
  // and meets the memory fault.
  std::strcpy(channel.settings.deviceName, "NODE30");
  EXPECT_EQ(EraseData(channel), kDeviceDataFlashFailed);
  EXPECT_TRUE(logged("EraseData failed due to a broken DataFlash"));
}

TEST_F(SettingsSimTest, ClockInBothForms) {
  struct Case {
    int type;
    const char* version;
  };
  for (const Case& c : {Case{kTypeTL30, "2.05"}, Case{kTypeHR, "1.37"}}) {
    SCOPED_TRACE(InstrumentTypeCode(c.type));
    Connect(c.type, c.version);
    int32_t set = 400000000;  // 2012-09-04 ...
    ASSERT_EQ(DeviceTime(channel, &set, 1), 1);
    int32_t read = 0;
    ASSERT_EQ(DeviceTime(channel, &read, 0), 1);
    EXPECT_GE(read, set);
    // The instrument's clock runs on between the write and the read, hence the margin of two
    // seconds.
    EXPECT_LE(read, set + 2);

    // Zero asks for the current time, and the call puts the time it used into `set`. The
    // comparisons below depend on that: with `set` still 0, the time read would be far above set +
    // 2.
    set = 0;  // now
    ASSERT_EQ(DeviceTime(channel, &set, 1), 1);
    ASSERT_EQ(DeviceTime(channel, &read, 0), 1);
    EXPECT_GE(read, set);
    EXPECT_LE(read, set + 2);
    TearDown();
  }
}

TEST_F(SettingsSimTest, OldTl3) {
  Connect(kTypeTL3, "1.65", {}, true);
  DeviceSettingsRecord record{};
  uint32_t mask = kSettingName | kSettingWakeInterval | kSettingPadcRate | kSettingRadioMode;
  ASSERT_EQ(DeviceSettings(channel, &record, &mask, 0), 1) << ReadWholeFile(logPath);
  // Compared with the kSettingsFromShow group plus the one setting outside it, not with the mask
  // that was asked for.
  EXPECT_EQ(mask, kSettingsFromShow | kSettingPadcRate);
  EXPECT_STREQ(record.deviceName, "LOGGER3");
  EXPECT_EQ(record.wakeInterval, 900);
  EXPECT_EQ(record.padcRate, 400);

  record.wakeInterval = 30;
  // Narrowed to one bit, so the write asks for the wake interval and none of the other fields in
  // the record.
  mask = kSettingWakeInterval;
  EXPECT_EQ(DeviceSettings(channel, &record, &mask, 1), 1);
  EXPECT_EQ(kept("wake"), "30");

  int32_t set = 400000000;
  ASSERT_EQ(DeviceTime(channel, &set, 1), 1);
  int32_t read = 0;
  ASSERT_EQ(DeviceTime(channel, &read, 0), 1);
  EXPECT_LE(read - set, 2);

  // The erase confirmation ends in '!': no wait for a prompt.
  const uint64_t start = clock.Now();
  EXPECT_EQ(EraseData(channel), 1);
  // Measured on the virtual clock, where a wait for a prompt would show up even though it costs
  // the test no real time.
  EXPECT_LT(clock.Now() - start, 5000u);
  EXPECT_EQ(sim->Snapshot().dataErases, 1u);
}

// Connecting to such an old version still works; it is the settings read that is turned down, with
// a result of its own.
TEST_F(SettingsSimTest, OldTl3Below110) {
  Connect(kTypeTL3, "1.09", {}, true);
  DeviceSettingsRecord record{};
  uint32_t mask = kSettingName;
  EXPECT_EQ(DeviceSettings(channel, &record, &mask, 0), kDeviceNotInThisBuild);
}

}  // namespace
