// The instrument command channel against the virtual instrument on a port in
// memory: identification, baud agreement, old firmware, the loader, radio
// module and radio instruments.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "channel_codes.h"
#include "connection.h"
#include "device_classes.h"
#include "device_command.h"
#include "identification.h"
#include "instrument_types.h"
#include "memory_sim.h"
#include "radio_module.h"
#include "log_fixture.h"
#include "trait.h"
#include "virtual_clock.h"

namespace {

// Each test describes a virtual instrument in SimOptions, starts it with Start, connects the
// Humo_Protocol channel to its port, and then compares two views: what the channel stored or
// returned, and what the instrument's snapshot recorded. Start has to come before Connect, because
// the port name comes from the running instrument. Both ends share one VirtualClock. The radio
// tests reuse the same fixture with a radio module added and settings of their own.
SimOptions Instrument(int type, const char* version) {
  SimOptions options;
  options.type = type;
  options.version = version;
  return options;
}

class ChannelSimTest : public ::testing::Test, protected LogFixture {
 protected:
  ChannelSimTest() : LogFixture(kLogDetail) {}
  // Declared ahead of the instrument and the channel, which both take it, so it is built first and
  // destroyed last.
  VirtualClock clock;
  std::unique_ptr<MemorySim> sim;
  std::unique_ptr<Humo_Protocol> channel = std::make_unique<Humo_Protocol>(&log, &clock);

  // Starts a virtual instrument in place of the one before.
  void Start(const SimOptions& options) {
    // Without this the assignment below would build the new instrument while the old one still
    // existed, both under the name "instrument".
    sim.reset();
    sim = std::make_unique<MemorySim>(options, "instrument", clock);
    // A failed ASSERT leaves only this helper; the calling test carries on to its next line.
    ASSERT_EQ(sim->Start(), 1);
  }
  // Copies the parameters out whatever the result, so a caller can see what ConnectDevice changed
  // in them, such as the baud code agreed on.
  int32_t Connect(uint8_t kind, uint8_t baudCode = 0, ConnectionParams* out = nullptr) {
    ConnectionParams p;
    p.portName = sim->PortName();
    p.connectionKind = kind;
    p.baudCode = baudCode;
    int32_t rc = ConnectDevice(*channel, &p);
    if (out) *out = p;
    return rc;
  }

  void TearDown() override {
    channel.reset();  // disconnects before the instrument goes
    sim.reset();
  }
};

TEST_F(ChannelSimTest, IdentifiesAHandRead) {
  Start(Instrument(kTypeHR, "1.37"));
  ASSERT_EQ(Connect(kConnectionSerial), 1);
  EXPECT_EQ(channel->settings.deviceClass, kClassHandRead);
  EXPECT_STREQ(channel->settings.versionText, "HR 1.37");
  // The version as a number is the text without its point: "1.37" gives 137.
  EXPECT_EQ(channel->settings.version, 137);
  EXPECT_EQ(channel->baudRate(), 9600);
  EXPECT_EQ(DisconnectDevice(*channel, 0), 1);
  EXPECT_TRUE(sim->WaitFor([](const SimSnapshot& s) { return !s.hostHolding; }, 2000));
}

TEST_F(ChannelSimTest, Tl30MovesToAFasterRateAndBack) {
  Start(Instrument(kTypeTL30, "2.05"));
  ConnectionParams p;
  ASSERT_EQ(Connect(kConnectionSerial, 4, &p), 1);
  EXPECT_EQ(p.baudCode, 4);
  EXPECT_EQ(channel->baudRate(), 38400);

  // Commands work at the new rate.
  uint32_t trait = 0;
  EXPECT_EQ(TraitCommand(*channel, &trait, 0), 1);
  // Bit 0 marks the radio: the same version without one reads 0x4000 in the next test.
  EXPECT_EQ(trait, 0x4001u);
  SimSnapshot s = sim->Snapshot();
  EXPECT_EQ(s.instrumentBaud, 38400u);
  EXPECT_EQ(s.hostBaud, 38400u);
  int32_t rch = 0, rsch = 0;
  char version[9] = {};
  // The mask works both ways: it goes in with the values wanted and comes back with those
  // obtained, 0x1C00 again here but 0 when there is no radio.
  uint32_t bits = 0x1C00;
  EXPECT_EQ(MSRadioCommand(*channel, &rch, &rsch, version, 0, &bits), 1);
  EXPECT_EQ(bits, 0x1C00u);
  EXPECT_EQ(rch, 3);
  EXPECT_EQ(rsch, 0x1F);
  EXPECT_STREQ(version, "1A2B");

  EXPECT_EQ(DisconnectDevice(*channel, 0), 1);
  EXPECT_TRUE(sim->WaitFor([](const SimSnapshot& s) { return !s.hostHolding; }, 2000));
  // The earlier snapshot is a copy from before the disconnect, so it has to be taken again to see
  // the rate restored.
  s = sim->Snapshot();
  EXPECT_EQ(s.instrumentBaud, 9600u);
  EXPECT_EQ(s.ignoredBytes, 0u) << "the host never spoke while the rates differed";
}

TEST_F(ChannelSimTest, Tl30WithoutRadio) {
  SimOptions options = Instrument(kTypeTL30, "2.05");
  options.faults.noRadio = true;
  Start(options);
  ASSERT_EQ(Connect(kConnectionSerial), 1);
  uint32_t trait = 0;
  EXPECT_EQ(TraitCommand(*channel, &trait, 0), 1);
  EXPECT_EQ(trait, 0x4000u);
  // TraitHasRadio is given only the channel, so the trait just read is put into its settings
  // first.
  channel->settings.trait = trait;
  EXPECT_EQ(TraitHasRadio(*channel), 0);
  int32_t rch = 0, rsch = 0;
  char version[9] = {};
  uint32_t bits = 0x1C00;
  EXPECT_EQ(MSRadioCommand(*channel, &rch, &rsch, version, 0, &bits), kDeviceNoRadio);
  EXPECT_EQ(bits, 0u);
  EXPECT_TRUE(logged("MSRadioCommand couldn't find a radio"));
}

TEST_F(ChannelSimTest, OlderTl30HasItsTraitEmulated) {
  for (bool noRadio : {false, true}) {
    SCOPED_TRACE(noRadio ? "no radio" : "radio");
    SimOptions options = Instrument(kTypeTL30, "1.05");
    options.faults.noRadio = noRadio;
    Start(options);
    ASSERT_EQ(Connect(kConnectionSerial), 1);
    // Guards the premise: with this capability present, the checks below would not be testing the
    // emulated trait.
    ASSERT_EQ(channel->settings.capabilityMask & kCapReadTrait, 0u);
    uint32_t trait = 0;
    // Here the result itself tells whether there is a radio, while 2.05 returns 1 either way; the
    // trait is filled in even when the result is 0.
    EXPECT_EQ(TraitCommand(*channel, &trait, 0), noRadio ? 0 : 1);
    EXPECT_EQ(trait, noRadio ? 0x4000u : 0x4001u);
    // The channel is reused in the next round, so it lets go of the port before Start destroys
    // this instrument.
    DisconnectDevice(*channel, 0);
  }
}

TEST_F(ChannelSimTest, OldTl3IsReadThroughShow) {
  struct Case {
    const char* version;
    int32_t showResult;
  };
  for (const Case& c : {Case{"1.12", 1}, Case{"1.05", kDeviceNotInThisBuild}}) {
    SCOPED_TRACE(c.version);
    SimOptions options = Instrument(kTypeTL3, c.version);
    options.oldFirmware = true;
    Start(options);
    // Asking for baud code 4 does not make the connection fail; it succeeds and stays at 9600.
    ASSERT_EQ(Connect(kConnectionSerial, 4), 1);
    EXPECT_EQ(channel->settings.deviceClass, kClassTl3);
    EXPECT_EQ(channel->settings.newFirmware, 0);
    EXPECT_EQ(channel->baudRate(), 9600);  // old firmware cannot change its rate
    EXPECT_EQ(VerCommand(*channel, 0), c.showResult);
    if (c.showResult == 1) {
      EXPECT_STREQ(channel->settings.deviceName, "LOGGER3");
      EXPECT_EQ(channel->settings.version, 112);
      EXPECT_EQ(channel->settings.wakeInterval, 900);
      EXPECT_EQ(channel->settings.radioMode, 1);
    }
    DisconnectDevice(*channel, 0);
  }
}

TEST_F(ChannelSimTest, LoaderInsteadOfFirmware) {
  SimOptions attached = Instrument(kTypeHR, "1.37");
  attached.faults.startInLoader = true;
  Start(attached);
  EXPECT_EQ(Connect(kConnectionSerial), kDeviceLoaderAnswered);
  EXPECT_FALSE(channel->isOpen());

  // A loader just started by "boot" answers carriage returns with its prompt.
  Start(Instrument(kTypeHR, "1.37"));
  ASSERT_EQ(Connect(kConnectionSerial), 1);
  char answer[16];
  // Starts as the capacity of the answer buffer, passed by pointer.
  uint32_t size = sizeof answer;
  EXPECT_GT(DeviceCommand(*channel, "boot OBSL\r", '$', 1000, answer, &size, nullptr), 0);
  DisconnectDevice(*channel, 0);
  // Waits until the loader has taken over, so that the connection below cannot meet the instrument
  // halfway through its change.
  ASSERT_TRUE(sim->WaitFor([](const SimSnapshot& s) { return s.mode == "loader-waiting"; }, 2000));
  EXPECT_EQ(Connect(kConnectionSerial), kDeviceLoaderPrompt);
}

TEST_F(ChannelSimTest, EchoingInstrument) {
  SimOptions options = Instrument(kTypeHR, "1.37");
  options.faults.echo = true;
  Start(options);
  channel->options.serialTries = 1;
  EXPECT_EQ(Connect(kConnectionSerial), kDeviceEcho);
  EXPECT_TRUE(logged("DeviceCommand is hearing echoed commands"));
}

class RadioSimTest : public ChannelSimTest {
 protected:
  SimOptions RadioOptions(bool asleep) {
    SimOptions options = Instrument(kTypeTL30, "2.05");
    options.radio.module = true;
    options.radio.names = {"FIELD7"};
    options.radio.asleep = asleep;
    return options;
  }
  void SetUp() override {
    // Runs before the test body; the channel already exists by then, so its options can be set
    // ahead of Start and Connect.
    channel->options.radioTries = 1;
    channel->setWakePacketPauseMs(1);
  }
};

TEST_F(RadioSimTest, ConfiguresTheModuleWakesQueriesAndLogsIn) {
  Start(RadioOptions(true));
  ConnectionParams p;
  p.portName = sim->PortName();
  p.connectionKind = kConnectionRadio;
  p.configureRadio = 1;
  // Channel 5 and subchannel 0x22 differ from the 3 and 0x1F that the module test below reads
  // without configuring, so finding them saved proves that they were written.
  p.radioChannel = 5;
  p.radioSubChannel = 0x22;
  ASSERT_EQ(ConnectDevice(*channel, &p), 1);
  // The test leaves deviceName unset, so the name must have been filled in by ConnectDevice.
  EXPECT_STREQ(p.deviceName, "FIELD7");
  SimSnapshot s = sim->Snapshot();
  EXPECT_EQ(s.radio.savedChannel, 5u);
  EXPECT_EQ(s.radio.savedSubChannel, 0x22u);
  EXPECT_FALSE(s.radio.commandMode);
  EXPECT_EQ(s.radio.loggedIn, "FIELD7");
  EXPECT_TRUE(logged("SendWake sent 909 packets"));

  // Over the air the instrument's firmware answers.
  EXPECT_EQ(VerCommand(*channel, 1), 1);
  EXPECT_STREQ(channel->settings.versionText, "TL30 2.05");
  int32_t rch = 0, rsch = 0;
  // Leaves out 0x1000, which the other calls include, and passes no version buffer.
  uint32_t bits = 0xC00;
  EXPECT_EQ(MSRadioCommand(*channel, &rch, &rsch, nullptr, 0, &bits), 1);
  EXPECT_EQ(rch, 5);
  EXPECT_EQ(rsch, 0x22);

  EXPECT_EQ(DisconnectDevice(*channel, 0), 1);
  s = sim->Snapshot();
  EXPECT_EQ(s.radio.loggedIn, "");
}

TEST_F(RadioSimTest, ModuleReadThroughItsAtCommands) {
  Start(RadioOptions(false));
  // Opens the port and sets the kind and tries by hand, because ConnectDevice is not used here to
  // reach the module.
  channel->DSOpen(sim->PortName(), 9600);
  channel->connection.connectionKind = kConnectionRadio;
  channel->tries = 2;
  int32_t rch = 0, rsch = 0;
  char version[9] = {};
  uint32_t bits = 0x1C00;
  EXPECT_EQ(Rq2Config(*channel, &rch, &rsch, version, 0, &bits), 1);
  EXPECT_EQ(bits, 0x1C00u);
  EXPECT_EQ(rch, 3);
  EXPECT_EQ(rsch, 0x1F);
  EXPECT_STREQ(version, "1A2B");
  EXPECT_FALSE(sim->Snapshot().radio.commandMode);
  // Takes back the kind set by hand, since no radio connection was made that teardown would have
  // to end.
  channel->connection.connectionKind = kConnectionNone;
}

TEST_F(RadioSimTest, RelayEchoingTheQuery) {
  SimOptions options = RadioOptions(false);
  options.faults.echo = true;
  Start(options);
  // The same echo fault gives kDeviceEcho on a serial connection; over the radio it is reported as
  // an active relay.
  EXPECT_EQ(Connect(kConnectionRadio), kDeviceRelayActive);
}

}  // namespace
