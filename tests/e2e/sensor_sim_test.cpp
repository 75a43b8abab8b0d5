// The SDI-12 sensor object against the digital sensor behind a virtual comm
// device.
#include <vector>

#include "channel_codes.h"
#include "sim_session_fixture.h"

namespace {

// Runs the sensor object's SDI-12 calls in a session connected to a simulated comm device and
// checks them from both ends. ConnectToSensor shapes the simulated sensor and must come first,
// since the calls go through the session it connects. BusLines then shows what was sent, while
// results, the object's fields and the fixture's clock show what the caller got and how long it
// waited.
class SensorSimTest : public SimSessionTest {
 protected:
  // Connects to a digital sensor (type 10 through its comm device) shaped by
  // `set`.
  void ConnectToSensor(void (*set)(SimOptions&)) {
    InstrumentIdentity identity{};
    ASSERT_GT(Connect(Kind(kTypeHUMOXE, "1.05", set), &identity), 0) << logText();
    ASSERT_EQ(identity.type, kTypeHUMOXE);
  }
  // The SDI-12 lines the simulator heard, '|' included.
  std::vector<std::string> BusLines() const {
    std::vector<std::string> lines;
    for (const TranscriptEntry& e : sim->Snapshot().transcript) {
      // Ordinary instrument commands are dropped: only a lone wake byte or a line ending in '!' is
      // kept. The empty test must come first, because back() on an empty string is undefined.
      if (e.line == "|" || (!e.line.empty() && e.line.back() == '!')) lines.push_back(e.line);
    }
    return lines;
  }
};

TEST_F(SensorSimTest, SilentSensorCostsFiveTriesWithTheWakeByteOnEveryOther) {
  ConnectToSensor([](SimOptions& o) { o.sensor.silent = true; });
  const uint64_t start = clock.Now();
  EXPECT_EQ(session->sensor.SDIGetSensorVersion(), kDeviceNoAnswerLastTry);
  // Each try waits out the answer time, and then less than half a second
  // for its wake byte and the bus's answer.
  const uint64_t took = clock.Now() - start;
  // The lower bound proves that no try gave up early; the upper one leaves each try 500 ms beyond
  // its answer time.
  EXPECT_GE(took, 5u * OrvaSDI12::kDefaultWaitMs);
  EXPECT_LT(took, 5u * (OrvaSDI12::kDefaultWaitMs + 500));
  std::vector<std::string> lines = BusLines();
  std::vector<std::string> before;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Collects the line just before each "?I!", so the list has one entry per try. A query heard
    // first of all gives "" instead of reading before the start of the list.
    if (lines[i] == "?I!") before.push_back(i ? lines[i - 1] : "");
  }
  // Five entries are five tries. Tries 1, 3 and 5 follow a wake byte, while 2 and 4 come straight
  // after the "?!" of the try before.
  EXPECT_EQ(before, (std::vector<std::string>{"|", "?!", "|", "?!", "|"}));
  EXPECT_TRUE(logged("OrvaSDI12: SDIGetSensorVersion recieved error -22"));
}

TEST_F(SensorSimTest, SilentBusEndsAfterTheFirstTry) {
  ConnectToSensor([](SimOptions& o) { o.sensor.busSilent = true; });
  const uint64_t start = clock.Now();
  EXPECT_EQ(session->sensor.SDIGetSensorSettings(), kDeviceNoAnswer);
  // One answer time waited out, not a second.
  const uint64_t took = clock.Now() - start;
  EXPECT_GE(took, uint64_t{OrvaSDI12::kDefaultWaitMs});
  EXPECT_LT(took, 2u * OrvaSDI12::kDefaultWaitMs);
  std::vector<std::string> lines = BusLines();
  // A single "?I!" shows that the query was not repeated and that no later setting was asked for
  // once "?!" went unanswered too.
  EXPECT_EQ(lines, (std::vector<std::string>{"|", "?I!", "|", "|", "|", "?!"}));
}

TEST_F(SensorSimTest, SettingsByTypeAndVersion) {
  struct Case {
    const char* name;
    void (*set)(SimOptions&);
    int32_t result;
    std::string x4;
    // Type z without an Xa of its own gets a set chosen by version: the fourth number is 2.35961
    // for 355 and 2.55926 for 356. Version 400 keeps what the sensor reports.
    std::string xa;
    std::string serialNumber;
  } cases[] = {
      {"z 355 without Xa", [](SimOptions& o) { o.sensor.version = "355"; o.sensor.xa = ""; }, 1,
       "0.0123 1.0071 -0.0450 0.9950", "1 1.44832 1.91683 2.35961 2.991", "K4A-00417"},
      {"z 356 without Xa", [](SimOptions& o) { o.sensor.version = "356"; o.sensor.xa = ""; }, 1,
       "0.0123 1.0071 -0.0450 0.9950", "1 1.32691 1.92037 2.55926 2.98976", "K4A-00417"},
      {"z 400 with its own Xa", [](SimOptions& o) { o.sensor.version = "400"; }, 1,
       "0.0123 1.0071 -0.0450 0.9950", "1 1.41 1.90 2.37 2.99", "K4A-00417"},
      {"t 339, old calibration, no serial number",
       [](SimOptions& o) {
         // Nine numbers go in and six are expected in x4Calibration. An empty serial number still
         // counts as success, and no Xa is kept for this type.
         o.sensor.type = 't';
         o.sensor.version = "339";
         o.sensor.x4 = "1 2 4 0 5 7 0 0 9";
         o.sensor.serialNumber = "";
       },
       1, "1.000 -1.000000e+03 5.000000e+02 0.000000e+00 6.0 9.0", "", ""},
      {"y without an Xa answer",
       [](SimOptions& o) {
         // Unlike the empty Xa of the z rows, a missing answer makes the whole call fail, yet X4
         // and the serial number are still filled in.
         o.sensor.type = 'y';
         o.sensor.noXa = true;
       },
       kDeviceNoAnswerLastTry, "0.0123 1.0071 -0.0450 0.9950", "", "K4A-00417"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectToSensor(c.set);
    OrvaSDI12& sensor = session->sensor;
    EXPECT_EQ(sensor.SDIGetSensorSettings(), c.result);
    EXPECT_EQ(std::string(sensor.x4Calibration), c.x4);
    EXPECT_EQ(std::string(sensor.xaCalibration), c.xa);
    EXPECT_EQ(std::string(sensor.serialNumber), c.serialNumber);
    EXPECT_EQ(sensor.address, '0');
  }
}

TEST_F(SensorSimTest, SettingsAreWrittenBack) {
  ConnectToSensor([](SimOptions& o) {
    o.sensor.type = 't';
    o.sensor.version = "339";
    o.sensor.x4 = "1 2 4 0 5 7 0 0 9";
  });
  OrvaSDI12& sensor = session->sensor;
  ASSERT_EQ(sensor.SDIGetSensorSettings(), 1);
  EXPECT_EQ(sensor.SDIGetSensorSN(), 1);
  EXPECT_EQ(sensor.SDISetSensorSettings(), 1);
  SimSnapshot s = sim->Snapshot();
  // The simulator started with nine numbers, so finding the six-number form here proves that the
  // converted calibration was really sent.
  EXPECT_EQ(s.sensor.x4, "1.000 -1.000000e+03 5.000000e+02 0.000000e+00 6.0 9.0");
  EXPECT_EQ(s.sensor.serialNumber, "K4A-00417");
  EXPECT_EQ(s.sensor.address, '0');
}

}  // namespace
