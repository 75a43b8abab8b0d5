// A restore from the settings file writes exactly what a restore from the
// session's memory of the same capture writes: the same commands in the
// same order, leaving the instrument holding the same settings. Against
// virtual instruments of every kind and version the simulator has, with a
// whole capture and with one setting's read failing during the capture.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "sim_session_fixture.h"

namespace {

using SettingMap = std::map<std::string, std::vector<std::string>>;

struct KindCase {
  const char* what;
  int type;
  const char* version;  // empty: the simulator's own for the kind
  // An option whose read fails in the second capture; not the kind's last
  // read, whose failure ends the capture.
  const char* failingRead;
  SimFaults faults = {};
};

void PrintTo(const KindCase& kind, std::ostream* out) { *out << kind.what; }

SimFaults Cellular() {
  SimFaults faults;
  faults.cellular = true;
  return faults;
}

const KindCase kKinds[] = {
    {"HandRead", kTypeHR, "", "-contr"},
    {"comm device", kTypeHCD, "", "-sn"},
    {"Hygra Mini", kTypeHMINI, "", "-fvals"},
    {"Stoma Meter", kTypePW, "", "-contr"},
    {"Tharn Q9", kTypeTQ, "", "-units"},
    {"Hygra Sorb", kTypeHSRB, "", "-wtoffset"},
    {"Hygra Classic", kTypeH8C, "", "-config"},
    {"PW-70 1.99", kTypePW70, "1.99", "-loc"},
    {"PW-70 2.00", kTypePW70, "2.00", "-contr"},
    {"Hygra VS", kTypeHVS, "", "-tadj"},
    {"DPX7", kTypeDPX7, "", "-sn"},
    {"Hygra Prep", kTypePTR, "", "-sn"},
    {"plot node", kTypePLOTNODE, "", "-sn"},
    {"Hygra 9 2.04", kTypeHG9, "2.04", "-config"},
    {"Hygra 9 2.05", kTypeHG9, "2.05", "-pvuser"},
    {"Tl30 cellular", kTypeTL30, "2.05", "-w", Cellular()},
    {"nX7", kTypeNX7, "", "-w"},
    {"QLG2", kTypeQLG, "", "-site"},
    {"RelayBase", kTypeRB, "", "-data"},
    {"Tl3b", kTypeTL3B, "", "-w"},
};

// The lines the instrument heard from line `from` on that start with
// `prefix`.
std::vector<std::string> LinesFrom(const SimSnapshot& s, size_t from, const std::string& prefix) {
  std::vector<std::string> lines;
  for (size_t i = from > s.transcriptDropped ? from - s.transcriptDropped : 0; i < s.transcript.size(); ++i) {
    if (s.transcript[i].line.rfind(prefix, 0) == 0) lines.push_back(s.transcript[i].line);
  }
  return lines;
}

// Every line the instrument has heard.
size_t LinesHeard(const SimSnapshot& s) { return s.transcriptDropped + s.transcript.size(); }

// What a restore did: the lines it sent that change the instrument, and
// the settings the instrument holds afterwards.
struct Restore {
  std::vector<std::string> writes;
  SettingMap held;
};

class SettingsFileRoundTripTest : public SimSessionTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  std::string settingsPath = dir.file("instrument.settings.txt");

  void Open(const SimFaults& faults) {
    SimOptions options = Kind(GetParam().type, GetParam().version);
    options.faults = faults;
    OpenSession(options);
  }

  // Erases the instrument's settings, restores, and records what the
  // restore wrote from line `from` on.
  void RestoreAfterErase(Restore* restore) {
    ASSERT_NO_FATAL_FAILURE(EraseInformationFlash());
    const size_t from = LinesHeard(sim->Snapshot());
    ASSERT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), 1) << logText();
    const SimSnapshot s = sim->Snapshot();
    restore->writes = LinesFrom(s, from, "set ");
    for (const SettingValue& setting : s.settings) restore->held[setting.key] = setting.values;
  }

  // Captures; restores from memory; restores from the file in a new
  // session; both restores must be the same.
  void CaptureAndCompareRestores(const SimFaults& faults, bool* partial, Restore* fromMemory) {
    ASSERT_NO_FATAL_FAILURE(Open(faults));
    ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
    *partial = session->capturedPartly;
    ASSERT_NO_FATAL_FAILURE(RestoreAfterErase(fromMemory));
    ASSERT_FALSE(fromMemory->writes.empty());

    session->DPDisconnect(true);
    ASSERT_NO_FATAL_FAILURE(Open(faults));
    ASSERT_FALSE(session->settingsValid);
    Restore fromFile;
    ASSERT_NO_FATAL_FAILURE(RestoreAfterErase(&fromFile));
    EXPECT_EQ(fromFile.writes, fromMemory->writes);
    EXPECT_EQ(fromFile.held, fromMemory->held);
  }
};

TEST_P(SettingsFileRoundTripTest, FileRestoresWhatMemoryRestores) {
  Restore restore;
  bool partial = false;
  ASSERT_NO_FATAL_FAILURE(CaptureAndCompareRestores(GetParam().faults, &partial, &restore));
}

// A setting whose read failed is written by neither restore: never as 0
// or as an empty text.
TEST_P(SettingsFileRoundTripTest, SettingWhoseReadFailedIsNotWritten) {
  SimFaults faults = GetParam().faults;
  faults.failingRead = GetParam().failingRead;
  Restore restore;
  bool partial = false;
  ASSERT_NO_FATAL_FAILURE(CaptureAndCompareRestores(faults, &partial, &restore));
  EXPECT_TRUE(partial);
  const std::string write = std::string("set ") + GetParam().failingRead;
  for (const std::string& line : restore.writes) {
    EXPECT_FALSE(line == write || line.rfind(write + " ", 0) == 0) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsFileRoundTripTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// The SDI-12 commands that change a sensor: its calibrations, its serial
// number, its address.
std::vector<std::string> SensorWritesFrom(const SimSnapshot& s, size_t from) {
  std::vector<std::string> writes;
  for (const std::string& line : LinesFrom(s, from, "")) {
    for (const char* prefix : {"?X5", "?Xb", "?X#", "0A"}) {
      if (line.rfind(prefix, 0) == 0 && line != "?X#!") writes.push_back(line);
    }
  }
  return writes;
}

// The digital sensor's restore from the file sends what the restore from
// memory sends.
TEST_F(SimSessionTest, DigitalSensorFileRestoresWhatMemoryRestores) {
  ASSERT_NO_FATAL_FAILURE(OpenSession(Kind(kTypeHUMOXE, "")));
  const std::string path = dir.file("sensor.settings.txt");
  ASSERT_EQ(session->DPSaveInfo(path.c_str()), 1) << logText();
  size_t from = LinesHeard(sim->Snapshot());
  ASSERT_EQ(session->DPRestoreInfo(path.c_str(), nullptr), 1) << logText();
  const std::vector<std::string> fromMemory = SensorWritesFrom(sim->Snapshot(), from);
  ASSERT_EQ(fromMemory.size(), 4u) << "serial number, address, both calibrations";

  session->DPDisconnect(true);
  ASSERT_NO_FATAL_FAILURE(OpenSession(Kind(kTypeHUMOXE, "")));
  from = LinesHeard(sim->Snapshot());
  ASSERT_EQ(session->DPRestoreInfo(path.c_str(), nullptr), 1) << logText();
  EXPECT_EQ(SensorWritesFrom(sim->Snapshot(), from), fromMemory);
}

// A digital sensor of a type with a second calibration, restored from the
// file onto a sensor that holds others: the connected sensor's type says
// that both calibrations are written.
TEST_F(SimSessionTest, DigitalSensorFromTheFileGetsBothCalibrations) {
  ConnectTo(Kind(kTypeHUMOXE, ""));
  const std::string path = dir.file("sensor.settings.txt");
  const SensorState original = sim->Snapshot().sensor;
  ASSERT_EQ(session->DPSaveInfo(path.c_str()), 1) << logText();

  SimOptions other = Kind(kTypeHUMOXE, "");
  other.sensor.x4 = "9.9 9.9 9.9 9.9";
  other.sensor.xa = "8 8.8 8.8 8.8 8.8";
  ConnectTo(other);
  ASSERT_FALSE(session->settingsValid);
  ASSERT_EQ(session->DPRestoreInfo(path.c_str(), nullptr), 1) << logText();
  const SensorState restored = sim->Snapshot().sensor;
  EXPECT_EQ(restored.x4, original.x4);
  EXPECT_EQ(restored.xa, original.xa);
  EXPECT_TRUE(logged("SDISetSensorCalibration successfully set sensor Xb calibration")) << logText();
}

// A logger file restored onto a logger of another kind, which lacks what
// the file's logger had: the connected logger's capabilities and trait
// decide what is written, and the file's hardware trait is not.
TEST_F(SimSessionTest, LoggerFileOntoAnotherKindWritesOnlyWhatThatLoggerTakes) {
  struct Case {
    const char* what;
    int type;
    bool radioWritten;
  } cases[] = {
      {"nX7: a radio but no modem", kTypeNX7, true},
      {"QLG2: neither radio nor modem", kTypeQLG, false},
  };
  SimOptions cellular = Kind(kTypeTL30, "2.05");
  cellular.faults.cellular = true;
  ASSERT_NO_FATAL_FAILURE(OpenSession(cellular));
  const std::string path = dir.file("tl30.settings.txt");
  ASSERT_EQ(session->DPSaveInfo(path.c_str()), 1) << logText();
  const std::string trait = sim->Snapshot().Setting("trait");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.reset();
    sim.reset();
    ASSERT_NO_FATAL_FAILURE(OpenSession(Kind(c.type, "")));
    const std::string ownTrait = sim->Snapshot().Setting("trait");
    ASSERT_NE(ownTrait, trait);
    const size_t from = LinesHeard(sim->Snapshot());
    EXPECT_EQ(session->DPRestoreInfo(path.c_str(), nullptr), 1) << logText();
    const SimSnapshot s = sim->Snapshot();
    EXPECT_EQ(s.Setting("trait"), ownTrait);
    EXPECT_TRUE(LinesFrom(s, from, "set -trait").empty());
    EXPECT_TRUE(LinesFrom(s, from, "set -apn").empty());
    EXPECT_TRUE(LinesFrom(s, from, "set -ipport").empty());
    EXPECT_EQ(LinesFrom(s, from, "set -rch").empty(), !c.radioWritten);
    EXPECT_EQ(s.Setting("name"), "NODE30") << "the rest is written";
  }
}

}  // namespace
