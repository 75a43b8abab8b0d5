/*
 * Drives OrvaSDI12 over a real channel object against a scripted sensor bus, with a virtual clock.
 * A test loads a table of answers with play(), sets the sensor's fields where the call needs them,
 * and then checks the result, the fields and the commands heard. The first tests cover tries, bus
 * probes and buffer limits of SDISendCommand. The later ones cover reading and writing the serial
 * number, type, address and calibrations that are built on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "channel_codes.h"
#include "orva_sdi12.h"
#include "scripted_peer.h"
#include "log_fixture.h"

namespace {

// A sensor on the comm device's bus: each command heard is answered from a
// table (silence for anything else and for '|'). Once `quietFrom` is heard,
// the whole bus stays silent.
struct SensorScript {
  std::map<std::string, std::string> answers;
  std::string quietFrom;
};

class SensorCommandTest : public ::testing::Test, protected LogFixture {
 protected:
  SensorCommandTest() : LogFixture(kLogDetail) {}
  // The order of these members matters: peer and channel use the clock, and sensor uses the
  // channel, so each has to be constructed after what it refers to.
  VirtualClock clock;
  ScriptedPeer peer{clock, {}, PeerFraming::Sdi12};
  Humo_Protocol channel{&log, &clock};
  OrvaSDI12 sensor{&log, channel};

  void SetUp() override {
    ASSERT_EQ(channel.DSOpen(peer.port(), 9600), 1);
    sensor.wait = 250;  // answers come at once; silence costs less
  }
  void TearDown() override { channel.DSClose(); }

  void play(SensorScript script) {
    // Shared, because the lambda's own captures are constant and copies of it must see the same
    // flag. A new play() starts with a live bus again.
    auto quiet = std::make_shared<bool>(false);
    peer.restart([script, quiet](const std::string& command) -> PeerReply {
      // Set before the check below, so the command that silences the bus gets no answer itself.
      if (command == script.quietFrom) *quiet = true;
      if (*quiet) return {};
      auto it = script.answers.find(command);
      return it == script.answers.end() ? std::string() : it->second;
    });
  }

  // The commands heard, '|' included.
  std::vector<std::string> heard() const { return peer.commands(); }
};

TEST_F(SensorCommandTest, SilentSensorOnALiveBusCostsEveryTry) {
  play({{{"?!", "0\r\n"}}, ""});
  // The old text and the full capacity have to be replaced: after a failure the caller finds an
  // empty answer and a length of 0.
  char answer[32] = "stale";
  uint32_t capacity = sizeof answer;
  EXPECT_EQ(sensor.SDISendCommand("?I!", answer, &capacity, nullptr), kDeviceNoAnswerLastTry);
  EXPECT_EQ(capacity, 0u);
  EXPECT_STREQ(answer, "");

  // Before each "?I!": the wake byte on tries 1, 3 and 5, the bus probe's
  // "?!" on tries 2 and 4; each probe is three wake bytes and "?!".
  std::vector<std::string> commands = heard();
  std::vector<std::string> before;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (commands[i] == "?I!") before.push_back(i ? commands[i - 1] : "");
  }
  EXPECT_EQ(before, (std::vector<std::string>{"|", "?!", "|", "?!", "|"}));
  EXPECT_EQ(peer.count("?!"), 5u);
  // Three wake bytes sent directly before a try and three for each of the five probes make 18.
  EXPECT_EQ(peer.count("|"), 3u + 5u * 3u);
}

TEST_F(SensorCommandTest, SilentBusEndsAfterTheFirstTry) {
  play({});
  // The probe after the first try gets no answer either, so the remaining tries are dropped. The
  // code differs from the one for a silent sensor on a live bus. Answer and capacity may both be
  // null.
  EXPECT_EQ(sensor.SDISendCommand("?I!", nullptr, nullptr, nullptr), kDeviceNoAnswer);
  EXPECT_EQ(peer.count("?I!"), 1u);
  EXPECT_EQ(peer.count("?!"), 1u);
  EXPECT_EQ(sensor.SDIGetSensorVersion(), kDeviceNoAnswer);
  EXPECT_TRUE(logged("OrvaSDI12: SDIGetSensorVersion recieved error -21"));
}

TEST_F(SensorCommandTest, AnswerIsCutToTheCallersBuffer) {
  play({{{"?I!", "013ORVALIS K4A   356\r\n"}}, ""});
  char answer[8];
  uint32_t capacity = sizeof answer;
  // The return value is the full length, 3 + 17 characters and CR LF, so 22. The buffer of 8 keeps
  // 7 and the terminator, which leaves the 15 bytes named in the log.
  EXPECT_EQ(sensor.SDISendCommand("?I!", answer, &capacity, nullptr), 22);
  EXPECT_EQ(capacity, 7u);
  EXPECT_STREQ(answer, "013ORVA");
  EXPECT_TRUE(logged("DeviceCommand got 15 more bytes than expected (?I!)"));
}

TEST_F(SensorCommandTest, SecondCalibrationByTypeAndVersion) {
  const std::string x4 = "0 1 2 4 0 5 7 0 0 9\r\n";
  // For type z a short or missing answer still gives 1, and the version picks the replacement: one
  // set below 356, another for 356 and 390, and none for 391. For type y the failed read is
  // returned to the caller.
  struct Case {
    const char* name;
    char type;
    int32_t version;
    const char* xaAnswer;  // nullptr: the bus falls silent at "?Xa!"
    int32_t result;
    std::string xa;
  } cases[] = {
      {"z below 356, short answer", 'z', 355, "0\r\n", 1, "1 1.44832 1.91683 2.35961 2.991"},
      {"z 356, short answer", 'z', 356, "0\r\n", 1, "1 1.32691 1.92037 2.55926 2.98976"},
      {"z 390, read fails", 'z', 390, nullptr, 1, "1 1.32691 1.92037 2.55926 2.98976"},
      {"z above 390, read fails", 'z', 391, nullptr, 1, ""},
      {"x with its own", 'x', 200, "0 1 1.5 1.9 2.3 2.8\r\n", 1, "1 1.5 1.9 2.3 2.8"},
      {"y, read fails", 'y', 355, nullptr, kDeviceNoAnswer, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "?!" is answered, so the bus counts as live until "?Xa!" silences it. X4 is read before that
    // and must survive the failure.
    SensorScript script{{{"?!", "0\r\n"}, {"?X4!", x4}}, ""};
    if (c.xaAnswer) {
      script.answers["?Xa!"] = c.xaAnswer;
    } else {
      script.quietFrom = "?Xa!";
    }
    play(script);
    sensor.sensorType = c.type;
    sensor.sensorVersion = c.version;
    // Otherwise the values of the case before could pass for this one's.
    sensor.xaCalibration[0] = '\0';
    EXPECT_EQ(sensor.SDIGetSensorCalibration(), c.result);
    EXPECT_STREQ(sensor.x4Calibration, "1 2 4 0 5 7 0 0 9") << "the X4 calibration is kept";
    EXPECT_EQ(std::string(sensor.xaCalibration), c.xa);
  }
}

TEST_F(SensorCommandTest, TypesWithoutSecondCalibrationReadOnlyX4) {
  play({{{"?!", "0\r\n"}, {"?X4!", "0 1.0 2.0\r\n"}}, ""});
  sensor.sensorType = 't';
  EXPECT_EQ(sensor.SDIGetSensorCalibration(), 1);
  EXPECT_STREQ(sensor.x4Calibration, "1.0 2.0");
  // For type t the second calibration is not even asked for, so its absence costs no tries.
  EXPECT_EQ(peer.count("?Xa!"), 0u);
}

TEST_F(SensorCommandTest, SettingsOfAnOldSensorAreConverted) {
  play({{{"?I!", "013ORVALIS HDX   339\r\n"},
         {"?X8!", "0t\r\n"},
         {"?X#!", "0\r\n"},
         {"?!", "0\r\n"},
         {"?X4!", "0 1 2 4 0 5 7 0 0 9\r\n"}},
        ""});
  EXPECT_EQ(sensor.SDIGetSensorSettings(), 1);
  EXPECT_EQ(sensor.address, '0');
  EXPECT_EQ(sensor.sensorType, 't');
  EXPECT_EQ(sensor.sensorVersion, 339);
  EXPECT_STREQ(sensor.sensorInfo, "ORVALIS HDX   339");
  EXPECT_STREQ(sensor.serialNumber, "") << "an answer of the address alone: no serial number";
  // The X4 answer holds 1 2 4 0 5 7 0 0 9, which the second-calibration test expects unchanged
  // from SDIGetSensorCalibration. Here, for version 339, it ends up converted: 1000 / (4 - 2) =
  // 500, and -2 * 500 = -1000.
  EXPECT_STREQ(sensor.x4Calibration, "1.000 -1.000000e+03 5.000000e+02 0.000000e+00 6.0 9.0");
}

TEST_F(SensorCommandTest, SerialNumberAnswers) {
  play({{{"?X#!", "0\r\n"}}, ""});
  // An answer without a serial number returns 0, which is no error code, and has to clear the old
  // text.
  std::strcpy(sensor.serialNumber, "old");
  EXPECT_EQ(sensor.SDIGetSensorSN(), 0);
  EXPECT_STREQ(sensor.serialNumber, "");

  play({{{"?X#!", "0 HX-0042\r\n"}}, ""});
  EXPECT_EQ(sensor.SDIGetSensorSN(), 1);
  EXPECT_STREQ(sensor.serialNumber, "HX-0042");
}

TEST_F(SensorCommandTest, TypeFromTheModelWhenTheTypeAnswerHasNone) {
  // "?X8!" answered with the address alone: the identification's model
  // field decides.
  struct Case {
    const char* identification;
    int32_t result;
    char type;
  } cases[] = {
      {"113ORVALIS K4A   401\r\n", 1, 'z'},
      {"013ORVALIS HU-QM 401\r\n", 1, '}'},
      {"013ORVALIS HU-QE 401\r\n", 1, '\x7f'},
      {"013ORVALIS QX9   401\r\n", kDeviceUnsupported, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identification);
    play({{{"?I!", c.identification}, {"?X8!", "0\r\n"}}, ""});
    // Emptied so that the model has to come from this case's identification and not from the one
    // before.
    sensor.sensorInfo[0] = '\0';
    EXPECT_EQ(sensor.SDIGetSensorType(), c.result);
    // An unknown model has to reset the type to 0, since the case before left '\x7f' in it.
    EXPECT_EQ(sensor.sensorType, c.type);
  }
  EXPECT_EQ(sensor.address, '0') << "the identification was read";
  EXPECT_TRUE(logged("SDIGetSensorType couldn't detirmine sensor type"));
}

TEST_F(SensorCommandTest, SettingsAreWrittenBack) {
  play({{{"?X#SN7!", "0OK\r\n"},
         {"0A3!", "3\r\n"},
         {"?X51 2 3!", "0OK\r\n"},
         {"?Xb1 1.5!", "0OK\r\n"}},
        ""});
  // The fields are filled by hand, as a capture would leave them. The calibrations are written
  // with other commands than they are read with: X4 goes out as "?X5" followed by the text, and Xa
  // as "?Xb".
  std::strcpy(sensor.serialNumber, "SN7");
  sensor.address = '3';
  sensor.sensorType = 'z';
  std::strcpy(sensor.x4Calibration, "1 2 3");
  std::strcpy(sensor.xaCalibration, "1 1.5");
  EXPECT_EQ(sensor.SDISetSensorSettings(), 1);
  EXPECT_EQ(peer.count("?X#SN7!"), 1u);
  EXPECT_EQ(peer.count("0A3!"), 1u);
  EXPECT_EQ(peer.count("?X51 2 3!"), 1u);
  EXPECT_EQ(peer.count("?Xb1 1.5!"), 1u);
  EXPECT_TRUE(logged("SDISetSensorCalibration successfully set sensor Xb calibration to \"1 1.5\""));
}

TEST_F(SensorCommandTest, RefusedAndUnfitWrites) {
  play({{{"?X51 2 3!", "0ERROR\r\n"}, {"0A3!", "0\r\n"}}, ""});
  sensor.sensorType = 't';
  std::strcpy(sensor.x4Calibration, "1 2 3");
  EXPECT_EQ(sensor.SDISetSensorCalibration(), kDeviceRefused);
  // A refusal is repeated until the tries are used up, unlike a silent bus, which ends the command
  // after one.
  EXPECT_EQ(peer.count("?X51 2 3!"), OrvaSDI12::kDefaultTries);
  EXPECT_TRUE(logged("SDISetSensorCalibration did not set sensor calibration"));

  EXPECT_EQ(sensor.SDISetSensorAddress('3'), kDeviceBadAnswer) << "the sensor kept address 0";
  // An empty calibration means there is nothing to write, so the result is 0 and not an error.
  EXPECT_EQ(sensor.SDISetSensorCalibration(""), 0);

  // Texts that would end or split the command are never sent.
  size_t before = heard().size();
  // Sent as it is, this text would end the calibration command at "!" and leave "0A9" as the start
  // of an address change.
  EXPECT_EQ(sensor.SDISetSensorCalibration("1 2!0A9"), kDeviceInvalidValue);
  std::strcpy(sensor.serialNumber, "S|N");
  EXPECT_EQ(sensor.SDISetSensorSN(), kDeviceInvalidValue);
  EXPECT_EQ(sensor.SDISetSensorAddress('!'), kDeviceInvalidValue);
  // The three refusals are made before sending, so not even a wake byte is added to the commands
  // heard.
  EXPECT_EQ(heard().size(), before);
}

}  // namespace
