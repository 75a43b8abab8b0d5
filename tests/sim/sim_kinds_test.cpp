// The kinds beside the HandRead: instruments that need a login, the seconds
// clock, the data erase fault, and the comm device with a digital sensor on
// its SDI-12 bus.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim_fixture.h"

namespace {

// Runs the simulator as other instrument types and checks what differs between them: which
// commands need a login, which have a seconds clock, and how a comm device passes SDI-12 commands
// to its sensor. StartKind sets the type and version, lets the test adjust the options and starts
// the simulator; Sdi then exchanges single sensor commands. Results are checked on the line, in
// the snapshot and in the state JSON. Cases that start a second instrument close the host and
// simulator first.
class SimKindsTest : public SimFixture {
 protected:
  void StartKind(int type, void (*set)(SimOptions&) = nullptr) {
    SimOptions options = FastOptions();
    options.type = type;
    options.version = "2.10";
    // The setter runs after the defaults, so a test can replace the version, as the HUMO-XE case
    // does with "1.05".
    if (set) set(options);
    StartSim(options);
  }
  // One SDI-12 command as the host writes it; the answer line up to its CR LF.
  std::string Sdi(const std::string& command) {
    // The command goes out without a line ending, since '!' closes it. When nothing answers, the
    // result is an empty string, which the tests use to check for silence.
    host_->Send(command);
    std::string answer = host_->Receive(300, '\n');
    return answer;
  }
};

TEST_F(SimKindsTest, LoginKindsTakeCommandsOnlyAfterTheAccessCode) {
  struct Case {
    int type;
    const char* loginAnswer;
  } cases[] = {{kTypeHG9, "\rOK\r>"}, {kTypeHMINI, "\r7392\r>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    StartKind(c.type);
    EXPECT_EQ(host_->Command("get -ver"), std::string("\r") + InstrumentTypeCode(c.type) + " 2.10\r>");
    EXPECT_EQ(host_->Command("get -hver"), "\rA\r>");
    // Without a login the version and hardware revision can be read, while the serial number and
    // the self-check are refused with ERROR.
    EXPECT_EQ(host_->Command("get -sn"), "\rERROR\r>");
    EXPECT_EQ(host_->Command("post"), "\rERROR\r>");
    EXPECT_EQ(host_->Command("login *1111"), "\rERROR\r>");
    // The host types the code and ends the line with "\n\r".
    host_->Send("login *7392\n\r");
    EXPECT_EQ(host_->Receive(1000, '>'), c.loginAnswer);
    EXPECT_TRUE(sim_->Snapshot().loggedIn);
    EXPECT_EQ(host_->Command("post"), "\rCode Good!\r>");
    EXPECT_EQ(host_->Command("logout"), "\rOK\r>");
    // After logout the serial number is refused again, so the login does not outlast it.
    EXPECT_EQ(host_->Command("get -sn"), "\rERROR\r>");
    // By now the code has been sent in a login, and the HMINI has repeated it in its answer;
    // neither may leave a trace in the state.
    const std::string state = sim_->StateJson();
    EXPECT_EQ(state.find("7392"), std::string::npos) << "the code never reaches the state";
    host_.reset();
    sim_.reset();
  }
}

TEST_F(SimKindsTest, SecondsClockAndDataErase) {
  StartKind(kTypeHCD);
  EXPECT_EQ(host_->Command("set -sec 1000"), "\rUnsupported\r>") << "the comm device has no seconds clock";
  host_.reset();
  sim_.reset();

  StartKind(kTypeHG9, [](SimOptions& o) { o.faults.dataFlashFail = true; });
  host_->Send("login *7392\n\r");
  // Reads the login answer off the line, so that it does not end up in front of the next command's
  // answer.
  host_->Receive(1000, '>');
  EXPECT_EQ(host_->Command("set -sec 500000000"), "\rOK\r>");
  EXPECT_EQ(host_->Command("get -sec"), "\r500000000\r>");
  EXPECT_EQ(host_->Command("yes"), "\rDataFlash FAIL\r>");
  // The failed erase must not be counted.
  EXPECT_EQ(sim_->Snapshot().dataErases, 0u);
}

TEST_F(SimKindsTest, CommDevicePassesSdi12ToItsSensor) {
  StartKind(kTypeHUMOXE, [](SimOptions& o) {
    o.version = "1.05";
    o.sensor.type = 'z';
    // This version comes back as the last three characters of the "?I!" answer. The empty xa and
    // serial number make "?Xa!" and "?X#!" return the bare address "0" until values are written.
    o.sensor.version = "355";
    o.sensor.xa = "";
    o.sensor.serialNumber = "";
  });
  EXPECT_EQ(host_->Command("get -ver"), "\rHUMO-XE 1.05\r>");
  host_->Send("|");
  EXPECT_EQ(Sdi("?I!"), "013ORVALIS K4A   355\r\n");
  EXPECT_EQ(Sdi("?!"), "0\r\n");
  EXPECT_EQ(Sdi("?X8!"), "0z\r\n");
  EXPECT_EQ(Sdi("?X4!"), "0 0.0123 1.0071 -0.0450 0.9950\r\n");
  EXPECT_EQ(Sdi("?Xa!"), "0\r\n");
  EXPECT_EQ(Sdi("?X#!"), "0\r\n");
  // Text after "X#" writes the serial number, and without text the same command reads it. Likewise
  // "?X51 2 3!" is X5 with the value "1 2 3", stored as x4.
  EXPECT_EQ(Sdi("?X#Z-77!"), "0OK\r\n");
  EXPECT_EQ(Sdi("?X51 2 3!"), "0OK\r\n");
  EXPECT_EQ(Sdi("?Xb1 1.5!"), "0OK\r\n");
  // X5 without values is refused and leaves the stored "1 2 3" alone, as the snapshot shows below.
  EXPECT_EQ(Sdi("?X5!"), "0ERROR\r\n");
  EXPECT_EQ(Sdi("?,!"), "") << "an unknown short command";
  EXPECT_EQ(Sdi("?A5!"), "") << "an address change names the sensor";
  // The answer already carries the new address. From here on the sensor ignores '0', but '?' still
  // reaches it.
  EXPECT_EQ(Sdi("0A5!"), "5\r\n");
  EXPECT_EQ(Sdi("0I!"), "") << "address 0 is gone";
  EXPECT_EQ(Sdi("5X8!"), "5z\r\n");
  // Typed text before a '|' is dropped: the comm device starts afresh.
  host_->Send("get -v|");
  EXPECT_EQ(Sdi("?X#!"), "5 Z-77\r\n");

  SimSnapshot s = sim_->Snapshot();
  ASSERT_TRUE(s.hasSensor);
  EXPECT_EQ(s.sensor.address, '5');
  EXPECT_EQ(s.sensor.x4, "1 2 3");
  EXPECT_EQ(s.sensor.xa, "1 1.5");
  EXPECT_EQ(s.sensor.serialNumber, "Z-77");
  // One wake for each '|' sent: the one before the first command and the one after "get -v".
  EXPECT_EQ(s.sensor.wakes, 2u);
  // The recorded line holds only the SDI-12 command, without the dropped "get -v" in front.
  EXPECT_EQ(s.transcript.back().line, "?X#!");
  EXPECT_NE(sim_->StateJson().find("\"serialNumber\": \"Z-77\""), std::string::npos);
}

TEST_F(SimKindsTest, SilentSensorAndSilentBus) {
  struct Case {
    const char* name;
    void (*set)(SimOptions&);
    // A silent sensor still gives its address to "?!" but ignores "?I!", whereas on a silent bus
    // both go unanswered.
    const char* probe;  // the answer to "?!"
  } cases[] = {
      {"silent sensor", [](SimOptions& o) { o.sensor.silent = true; }, "0\r\n"},
      {"silent bus", [](SimOptions& o) { o.sensor.busSilent = true; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartKind(kTypeHCD, c.set);
    EXPECT_EQ(host_->Command("get -ver"), "\rHCD 2.10\r>") << "the comm device itself still answers";
    EXPECT_EQ(Sdi("?I!"), "");
    EXPECT_EQ(Sdi("?!"), c.probe);
    host_.reset();
    sim_.reset();
  }
}

TEST_F(SimKindsTest, SecondCalibrationOnlyForItsTypes) {
  // This sensor type has no second calibration, so both reading and writing it meet silence, not
  // an ERROR.
  StartKind(kTypeHCD, [](SimOptions& o) { o.sensor.type = 't'; });
  EXPECT_EQ(Sdi("?Xa!"), "");
  EXPECT_EQ(Sdi("?Xb1!"), "");
  host_.reset();
  sim_.reset();
  StartKind(kTypeHCD, [](SimOptions& o) { o.sensor.noXa = true; });
  EXPECT_EQ(Sdi("?Xa!"), "");
  // The sensor still answers other commands, so the silence above concerns "Xa" alone. No '|' was
  // sent first: the HCD takes SDI-12 commands without it.
  EXPECT_EQ(Sdi("?X8!"), "0z\r\n");
}

TEST_F(SimKindsTest, InformationFlashEraseEmptiesTheRecordLists) {
  struct Case {
    int type;
    size_t equations;  // records in the "eqn" list; 0: the kind has none
    const char* factoryConfig;
  } cases[] = {{kTypeHG9, 7, "T1 RH1 60 0"}, {kTypeHVS, 0, "RH 25.0 1 300 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(InstrumentTypeCode(c.type));
    // The host opens the port at 9600 baud by default, so the loader is set to the same rate and
    // the host need not reopen it.
    StartKind(c.type, [](SimOptions& o) { o.loaderBaud = 9600; });
    // The HG9 refuses the commands below until it is logged in; the HVS needs no login.
    if (c.type == kTypeHG9) {
      EXPECT_EQ(host_->Command("login *7392"), "\rOK\r>");
    }
    EXPECT_EQ(host_->Command("get -user"), "\r3\r>");
    nlohmann::json settings = nlohmann::json::parse(sim_->StateJson())["settings"];
    EXPECT_EQ(settings["user"].size(), 3u);
    EXPECT_EQ(settings.contains("eqn"), c.equations != 0);
    if (c.equations) {
      EXPECT_EQ(settings["eqn"].size(), c.equations);
      EXPECT_EQ(settings["eqn"][0], "Abs_hum`gm3 216.7*E/(T+273.15)");
    }
    // The configuration must differ from the factory one beforehand, or the comparison after the
    // erase would prove nothing.
    EXPECT_NE(settings["config"], c.factoryConfig);

    StartLoader();
    const InstrumentTypeInfo& row = InstrumentTypeRow(c.type);
    // Erases segment after segment, each address one segment size above the last, so that no part
    // of the information flash keeps its records.
    for (uint32_t segment = 0; segment < row.infoSegmentCount; ++segment) {
      ASSERT_EQ(host_->Frame(AddressFrame('X', row.infoFlashStart + segment * row.infoSegmentSize)), "+\r");
    }
    // The state is parsed afresh because the earlier JSON is a copy. The instrument is still in
    // the loader, so the lists empty with the erase itself, not at a restart.
    settings = nlohmann::json::parse(sim_->StateJson())["settings"];
    // The list stays in the state as an empty array; its key does not disappear.
    EXPECT_EQ(settings["user"], nlohmann::json::array());
    if (c.equations) {
      EXPECT_EQ(settings["eqn"], nlohmann::json::array());
    }
    EXPECT_EQ(settings["config"], c.factoryConfig);
    EXPECT_EQ(settings["sn"], "");
    host_.reset();
    sim_.reset();
  }
}

}  // namespace
