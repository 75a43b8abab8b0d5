// Settings capture and restore against virtual instruments of every family:
// capture, erase the instrument's information flash, restore, and the
// instrument holds exactly what it held before, whether the restore uses
// what the session captured or reads the settings file in a new session.
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "sim_session_fixture.h"

namespace {

using SettingMap = std::map<std::string, std::vector<std::string>>;

// One row of the test table: an instrument to simulate and what its capture should hold. `type`
// and `version` pick the simulated kind.
struct Family {
  const char* what;
  int type;
  const char* version;  // empty: the simulator's own for the kind
  // Compared for equality with the session's savedMask after the capture, so a bit gained fails
  // the test as much as a bit lost.
  uint32_t mask;        // what the capture keeps; 0: not checked (loggers, sensors)
  // Settings the kind's capture leaves out: they return at factory values.
  std::set<std::string> notCaptured;
  SimFaults faults = {};
};

// GoogleTest finds this overload through the namespace of Family and prints the row's name in
// failure messages instead of its raw bytes.
void PrintTo(const Family& family, std::ostream* out) { *out << family.what; }

SimFaults Cellular() {
  SimFaults faults;
  faults.cellular = true;
  return faults;
}

const Family kFamilies[] = {
    {"HandRead", kTypeHR, "", 0x00AC0013, {}},
    {"comm device", kTypeHCD, "", 0x00000003, {}},
    {"Hygra Mini", kTypeHMINI, "", 0x4000007A, {}},
    {"Stoma Meter", kTypePW, "", 0x000000B2, {}},
    {"Tharn Q9", kTypeTQ, "", 0x00100192, {}},
    {"Hygra Sorb", kTypeHSRB, "", 0x80027402, {}},
    {"Hygra Classic", kTypeH8C, "", 0x00000C00, {}},
    {"PW-70 1.99", kTypePW70, "1.99", 0x07000400, {}},
    {"PW-70 2.00", kTypePW70, "2.00", 0x07000C12, {}},
    {"Hygra VS", kTypeHVS, "", 0x28400802, {}},
    {"DPX7", kTypeDPX7, "", 0x00000802, {}},
    {"Hygra Prep", kTypePTR, "", 0x00000802, {}},
    {"plot node", kTypePLOTNODE, "", 0x00008002, {"cal1", "cal2", "cal3", "cal4", "cal5", "cal6"}},
    {"Hygra 9 2.04", kTypeHG9, "2.04", 0x38000802, {"name", "hadj", "tau"}},
    {"Hygra 9 2.05", kTypeHG9, "2.05", 0x38000842, {"name", "hadj", "tau"}},
    {"Tl30 cellular", kTypeTL30, "2.05", 0, {"build"}, Cellular()},
    {"nX7", kTypeNX7, "", 0, {}},
    {"QLG2", kTypeQLG, "", 0, {}},
    {"RelayBase", kTypeRB, "", 0, {}},
    {"Tl3b", kTypeTL3B, "", 0, {}},
};

class SettingsRoundTripTest : public SimSessionTest, public ::testing::WithParamInterface<Family> {
 protected:
  // `dir` comes from a base class, so it exists before this initializer runs.
  std::string settingsPath = dir.file("instrument.settings.txt");

  // Reads the simulator's state directly, not through the session, so a fault in the session's own
  // reading can't hide here. Keyed by name, the maps compare equal whatever order the settings
  // come in.
  SettingMap settings() const {
    SettingMap held;
    for (const SettingValue& setting : sim->Snapshot().settings) held[setting.key] = setting.values;
    return held;
  }
  // The captured settings only.
  SettingMap captured(SettingMap held) const {
    // `held` is a copy, so the caller's map keeps these keys; a key that isn't there is skipped.
    for (const std::string& key : GetParam().notCaptured) held.erase(key);
    return held;
  }

  // The first call starts the instrument. A later call in the same test finds it running and
  // connects a new session to it, so the erased flash stays erased and the options go unused.
  void Open() {
    SimOptions options = Kind(GetParam().type, GetParam().version);
    options.faults = GetParam().faults;
    OpenSession(options);
  }

  // Captures, erases, and checks that the erase changed what was captured.
  void CaptureAndErase(SettingMap* original) {
    // A failed ASSERT inside a helper returns from that helper alone; the wrapper makes this
    // function stop too.
    ASSERT_NO_FATAL_FAILURE(Open());
    *original = settings();
    ASSERT_EQ(session->DPSaveInfo(settingsPath.c_str()), 1) << logText();
    if (GetParam().mask) {
      EXPECT_EQ(session->savedMask, GetParam().mask);
    }
    EXPECT_FALSE(logged("could not collect all settings")) << logText();
    ASSERT_NO_FATAL_FAILURE(EraseInformationFlash());
    // Without this check a restore that does nothing would pass. Both sides drop the settings left
    // out of the capture, so a change in those alone doesn't count.
    ASSERT_NE(captured(settings()), captured(*original)) << "the erase changed nothing";
  }
};

// The session that captured the settings also restores them, so it still holds the capture in
// memory.
TEST_P(SettingsRoundTripTest, RestoreFromTheCapture) {
  SettingMap original;
  ASSERT_NO_FATAL_FAILURE(CaptureAndErase(&original));
  ASSERT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), 1) << logText();
  EXPECT_EQ(captured(settings()), captured(original));
  EXPECT_TRUE(logged("DPRestoreInfo successfully restored device setting"));
}

TEST_P(SettingsRoundTripTest, RestoreFromTheFileInANewSession) {
  SettingMap original;
  ASSERT_NO_FATAL_FAILURE(CaptureAndErase(&original));
  // Ends the session but not the instrument, which keeps running with its erased flash for the
  // next Open.
  session->DPDisconnect(true);
  ASSERT_NO_FATAL_FAILURE(Open());
  // The new session holds no capture, so the values checked below can only have come from the
  // file.
  ASSERT_FALSE(session->settingsValid);
  ASSERT_EQ(session->DPRestoreInfo(settingsPath.c_str(), nullptr), 1) << logText();
  EXPECT_EQ(captured(settings()), captured(original));
}

INSTANTIATE_TEST_SUITE_P(Families, SettingsRoundTripTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                           // GoogleTest takes no spaces or punctuation in these names: "PW-70
                           // 1.99" becomes "PW70199".
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c) {
                             // The cast matters because std::isalnum is undefined for a negative
                             // char.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST_F(SimSessionTest, CellularCredentialsAreNeverInTheFileInTheClear) {
  SimOptions options = Kind(kTypeTL30, "2.05");
  options.faults.cellular = true;
  ConnectTo(options);
  // Set before the save, so that the file is sealed with a key kept in the test's folder.
  session->credentials = CredentialBox(dir.file("credentials.key"));
  // What the simulated Tl30's modem holds.
  const std::string password = "s3cret-pass";
  const std::string authKey = "0123456789abcdef0123456789abcdef";
  const std::string path = dir.file("tl30.settings.txt");
  ASSERT_EQ(session->DPSaveInfo(path.c_str()), 1) << logText();
  const std::string file = ReadWholeFile(path);
  EXPECT_EQ(file.find(password), std::string::npos);
  EXPECT_EQ(file.find(authKey), std::string::npos);
  // Shows that the password was written in sealed form; the two checks above would also pass if it
  // had been left out.
  EXPECT_NE(file.find("passwd=\"orvaseal1:"), std::string::npos);
  EXPECT_EQ(logText().find(password), std::string::npos);
  EXPECT_EQ(logText().find(authKey), std::string::npos);
}

// A digital sensor keeps its settings itself: a changed calibration is put
// back by the restore.
TEST_F(SimSessionTest, DigitalSensorCalibrationComesBack) {
  ConnectTo(Kind(kTypeHUMOXE, ""));
  const std::string path = dir.file("sensor.settings.txt");
  const SensorState original = sim->Snapshot().sensor;
  ASSERT_EQ(session->DPSaveInfo(path.c_str()), 1) << logText();
  ASSERT_EQ(session->sensor.SDISetSensorCalibration("1.5 2.5 3.5 4.5 5.5 6.5"), 1) << logText();
  // Proves the new calibration reached the sensor; otherwise the comparisons after the restore
  // would hold without any restore.
  ASSERT_NE(sim->Snapshot().sensor.x4, original.x4);
  ASSERT_EQ(session->DPRestoreInfo(path.c_str(), nullptr), 1) << logText();
  const SensorState restored = sim->Snapshot().sensor;
  EXPECT_EQ(restored.x4, original.x4);
  EXPECT_EQ(restored.xa, original.xa);
  EXPECT_EQ(restored.serialNumber, original.serialNumber);
  EXPECT_EQ(restored.address, original.address);
}

}  // namespace
