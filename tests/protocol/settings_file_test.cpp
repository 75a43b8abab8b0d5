// The settings backup file: the three bodies as written, reading them back
// by family, the value rule in whole files, the sealed credentials, file
// errors and the file's mode.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device_classes.h"
#include "orva_protocol.h"
#include "settings_file.h"
#include "temp_dir.h"

namespace {

template <size_t N>
void setText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// A Tl30 logger with ADC15 calibration and a build text, credentials empty.
void fillLogger(Orva_protocol& session) {
  DeviceSettingsRecord& s = session.loggerSettings;
  s.settingsMask = (0x07FFEFFF & ~kSettingAdc30) | kSettingBuild;
  s.deviceClass = kClassTl30;
  setText(s.deviceId, "D0042");
  setText(s.deviceName, "Field7");
  setText(s.serialNumber, "TL30-1234");
  s.trait = kTraitValid | kTraitCellular | kTraitRadio;
  s.wakeInterval = 900;
  s.padcRate = 10;
  const uint8_t ports[] = {1, 2, 3, 4, 5}, depths[] = {10, 20, 30, 255, 255};
  const uint8_t slopes[] = {120, 121, 122, 123, 124}, offsets[] = {3, 4, 5, 6, 7};
  std::memcpy(s.ports, ports, 5);
  std::memcpy(s.depths, depths, 5);
  std::memcpy(s.adc15Slopes, slopes, 5);
  std::memcpy(s.adc15Offsets, offsets, 5);
  std::memcpy(s.adc30Slopes, slopes, 5);  // not written: the mask has no ADC30
  s.radioMode = 2;
  s.radioChannel = 3;
  s.radioSubChannel = 1234;
  s.dataParameter = 7;
  setText(s.site, "North Plot");
  s.latitude = -33.867851;
  s.longitude = 151.2;
  s.timeZone = 40;
  s.reportMode = 1;
  setText(s.apn, "internet.example");
  setText(s.apnUser, "orva");
  setText(s.host, "data.example.net");
  s.ipPort = 5001;
  setText(s.buildText, "B2026-07");
}

// A HandRead with two calibration entries, captured whole; its name and
// first calibration hold the texts of other keys.
void fillHandRead(Orva_protocol& session) {
  InstrumentSettingsRecord& s = session.instrumentSettings;
  s.mask = 0x00AC0013;
  setText(s.name, "snowsn");
  setText(s.sn, "HR-0815");
  s.lang = 2;
  s.contr = -3;
  setText(s.unitsText, "kPa");
  setText(s.adc15, "1 2 3");
  setText(s.adc30, "4 5 6");
  setText(s.cal[0], "0.5 cal01 1.25");
  setText(s.cal[1], "2.5 3.5");
  setText(s.wtoffset, "never written");
}

void fillSensor(Orva_protocol& session) {
  OrvaSDI12& s = session.sensor;
  s.address = '3';
  setText(s.sensorInfo, "313HUMO XE 340");
  setText(s.x4Calibration, "1.0 2.0 3.0");
  setText(s.serialNumber, "X-77");
}

class SettingsFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  OrvaLog log{logPath, kLogTraffic};
  std::string keyPath = dir.file("config/credentials.key");
  std::string path = dir.file("Instrument.settings.txt");

  // A session of `type` whose credentials are sealed under `key` (the
  // test's own key unless given).
  std::unique_ptr<Orva_protocol> newSession(int8_t type, const std::string& key = "") {
    auto session = std::make_unique<Orva_protocol>(&log);
    session->credentials = CredentialBox(key.empty() ? keyPath : key, &log);
    session->identityType = type;
    // A logger's class, as connecting to it fills it in.
    const std::pair<int8_t, int8_t> loggerClasses[] = {{kTypeTL30, kClassTl30}, {kTypeNX7, kClassNx7},
                                                       {kTypeQLG, kClassQlg2}, {kTypeRB, kClassRelayBase},
                                                       {kTypeTL3B, kClassTl3b}};
    for (const auto& [loggerType, deviceClass] : loggerClasses) {
      if (loggerType == type) session->loggerSettings.deviceClass = deviceClass;
    }
    return session;
  }

  void writeText(const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::string fileText() const { return ReadWholeFile(path); }
  std::string logText() const { return ReadWholeFile(logPath); }
};

// Every byte of a record, to see that a failed reading changed nothing.
template <typename Record>
std::vector<unsigned char> bytesOf(const Record& record) {
  std::vector<unsigned char> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

constexpr const char* kHeader = "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\n";

TEST_F(SettingsFileTest, EachFamilyWritesItsBodyByteForByte) {
  struct Case {
    int8_t type;
    void (*fill)(Orva_protocol&);
    const char* golden;
  } cases[] = {
      {kTypeTL30, fillLogger, "logger.settings.txt"},
      {kTypeHR, fillHandRead, "instrument.settings.txt"},
      {kTypeHUMOXE, fillSensor, "sensor.settings.txt"},
  };
  for (const Case& c : cases) {
    auto session = newSession(c.type);
    c.fill(*session);
    ASSERT_EQ(WriteInfoFile(*session, path.c_str()), 1) << c.golden;
    const std::string expected = ReadWholeFile(std::string(ORVA_GOLDEN_DIR) + "/" + c.golden);
    ASSERT_FALSE(expected.empty()) << c.golden;
    EXPECT_EQ(fileText(), expected) << c.golden;
  }
}

TEST_F(SettingsFileTest, FileIsPrivateToTheUserAlsoWhenItWasWider) {
  for (bool existed : {false, true}) {
    std::remove(path.c_str());
    if (existed) {
      writeText("old contents that are longer than the new ones will be");
      ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }
    auto session = newSession(kTypeHUMOXE);
    ASSERT_EQ(WriteInfoFile(*session, path.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "existed " << existed;
    EXPECT_EQ(fileText().rfind(kHeader, 0), 0u) << "existed " << existed;
    EXPECT_EQ(fileText().find("old contents"), std::string::npos);
  }
}

// File failures get codes of their own, apart from the instrument's small
// numbers (a folder's EISDIR must not read as "no answer"); the log keeps
// the system error number and the path.
TEST_F(SettingsFileTest, WriteFailuresGiveFileCodesAndLogThePath) {
  auto session = newSession(kTypeHR);
  EXPECT_EQ(WriteInfoFile(*session, nullptr), -10);
  EXPECT_EQ(WriteInfoFile(*session, ""), -10);
  const std::string missingFolder = dir.file("no-such-folder/HandRead.settings.txt");
  EXPECT_EQ(WriteInfoFile(*session, missingFolder.c_str()), -102);
  EXPECT_NE(logText().find("WriteInfoFile got error 2 trying to open settings file " + missingFolder),
            std::string::npos);
  EXPECT_EQ(WriteInfoFile(*session, dir.path().string().c_str()), -1000 - EISDIR);
}

TEST_F(SettingsFileTest, HandReadReadsBackItsCalibrationListAndKeysOnlyAtLineStarts) {
  auto writer = newSession(kTypeHR);
  fillHandRead(*writer);
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  EXPECT_EQ(fileText().find("cal02"), std::string::npos);

  auto reader = newSession(kTypeHR);
  setText(reader->instrumentSettings.cal[2], "left from before");
  ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
  const InstrumentSettingsRecord& s = reader->instrumentSettings;
  EXPECT_EQ(s.type, kTypeHR);
  // type accepted, name, sn, contr, adc15, adc30, units text, calibration list
  const uint32_t expected = 0x4 | 0x1 | 0x2 | 0x10 | 0x40000 | 0x80000 | 0x800000 | 0x200000;
  EXPECT_EQ(s.mask, expected);
  EXPECT_EQ(reader->savedMask, expected);
  EXPECT_STREQ(s.name, "snowsn");
  EXPECT_STREQ(s.sn, "HR-0815");
  EXPECT_EQ(s.contr, -3);
  EXPECT_STREQ(s.unitsText, "kPa");
  EXPECT_STREQ(s.adc15, "1 2 3");
  EXPECT_STREQ(s.adc30, "4 5 6");
  EXPECT_STREQ(s.cal[0], "0.5 cal01 1.25");
  EXPECT_STREQ(s.cal[1], "2.5 3.5");
  EXPECT_STREQ(s.cal[2], "") << "the list is the file's, nothing kept after it";
  EXPECT_EQ(s.lang, 0) << "lang is not read back for a HandRead";
}

void fillRecords(RecordSet* set, std::initializer_list<const char*> texts) {
  set->count = static_cast<int32_t>(texts.size());
  set->records = std::make_unique<InstrumentRecord[]>(texts.size());
  int i = 0;
  for (const char* text : texts) setText(set->records[i++].text, text);
}

// Every instrument field filled, so that each kind's reading shows exactly
// which settings it takes back.
void fillEveryInstrumentField(Orva_protocol& session) {
  InstrumentSettingsRecord& s = session.instrumentSettings;
  fillHandRead(session);
  setText(s.location, "Greenhouse 4");
  setText(s.config, "cfg 1");
  setText(s.fvals, "f 1 2");
  setText(s.uvals, "u 3 4");
  s.units = 3;
  setText(s.adc, "adc 5");
  setText(s.adccal, "adccal 6");
  setText(s.sample, "sample 7");
  setText(s.chai, "chai 8");
  setText(s.ext, "ext 9");
  setText(s.tadj, "tadj 10");
  setText(s.hadj, "hadj 11");
  s.tau = 12;
  fillRecords(&session.userRecords, {"dXNlciAx", "dXNlciAy", ""});
  fillRecords(&session.equationRecords, {"eq_1 x*2"});
}

// The file as an earlier build wrote it: without the record of what was
// captured.
std::string withoutCapturedLine(std::string text) {
  const size_t at = text.find("captured=\"");
  if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
  return text;
}

TEST_F(SettingsFileTest, EachInstrumentKindReadsBackOnlyItsOwnSettingsFromAnEarlierFile) {
  struct Case {
    int8_t type;
    uint32_t mask;  // besides 0x4, the file's type accepted
  } cases[] = {
      {kTypeHMINI, 0x2 | 0x8 | 0x10 | 0x20 | 0x40},
      {kTypePW, 0x2 | 0x10 | 0x80},
      {kTypeTQ, 0x2 | 0x10 | 0x80 | 0x100 | 0x100000},
      {kTypeHSRB, 0x2 | 0x400},
      {kTypeH8C, 0x400 | 0x800},
      {kTypeDPX7, 0x800 | 0x2},
      {kTypePTR, 0x800 | 0x2},
      {kTypePLOTNODE, 0x2 | 0x8000},
      {kTypeHR, 0x2 | 0x1 | 0x10 | 0x40000 | 0x80000 | 0x800000 | 0x200000},
      {kTypeHCD, 0x1 | 0x2},
      {kTypePW70, 0x1000000 | 0x2000000 | 0x4000000 | 0x400},
      {kTypeHVS, 0x800 | 0x2 | 0x20000000 | 0x400000 | 0x8000000},
      {kTypeHG9, 0x800 | 0x20000000 | 0x40000000 | 0x40 | 0x8000000 | 0x10000000},
  };
  for (const Case& c : cases) {
    const char* code = InstrumentTypeCode(c.type);
    auto writer = newSession(c.type);
    fillEveryInstrumentField(*writer);
    ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1) << code;
    writeText(withoutCapturedLine(fileText()));
    auto reader = newSession(c.type);
    ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1) << code;
    const InstrumentSettingsRecord& s = reader->instrumentSettings;
    ASSERT_EQ(s.mask, 0x4 | c.mask) << code << " differs in " << std::hex << (s.mask ^ (0x4 | c.mask));
    EXPECT_EQ(reader->savedMask, s.mask) << code;
    EXPECT_EQ(s.type, c.type) << code;
    // Each bit's field holds the written value.
    if (s.mask & 0x400) {
      EXPECT_STREQ(s.adccal, "adccal 6") << code;
    }
    if (s.mask & 0x4000000) {
      EXPECT_STREQ(s.ext, "ext 9") << code;
    }
    if (s.mask & 0x80) {
      EXPECT_EQ(s.units, 3) << code;
    }
    if (s.mask & 0x100000) {
      EXPECT_STREQ(s.sample, "sample 7") << code;
    }
    // Records are read back up to the first empty one, only by the kinds
    // that keep them.
    const bool users = c.type == kTypeHVS || c.type == kTypeHG9;
    EXPECT_EQ(reader->userRecords.count, users ? 2 : 0) << code;
    if (users) {
      EXPECT_STREQ(reader->userRecords.records[1].text, "dXNlciAy") << code;
    }
    EXPECT_EQ(reader->equationRecords.count, c.type == kTypeHG9 ? 1 : 0) << code;
  }
}

TEST_F(SettingsFileTest, Hygra9TakesTauAndHadjOnlyTogetherAndTheFilesRecords) {
  writeText("type=\"HG9\"\r\ntau=\"7\"\r\nhadj=\"\"\r\n");
  auto session = newSession(kTypeHG9);
  fillRecords(&session->userRecords, {"b2xk"});
  fillRecords(&session->equationRecords, {"old 1", "old 2"});
  ASSERT_EQ(ReadInfoFile(*session, path.c_str()), 1);
  EXPECT_EQ(session->savedMask, 0x4u);
  EXPECT_EQ(session->instrumentSettings.tau, 0) << "half of the pair is not taken";
  EXPECT_EQ(session->userRecords.count, 0) << "the sets are the file's";
  EXPECT_EQ(session->equationRecords.count, 0);

  writeText("type=\"HG9\"\r\ntau=\"7\"\r\nhadj=\"h\"\r\neqn00=\"a_b c\"\r\neqn01=\"d e\"\r\neqn03=\"f\"\r\n");
  ASSERT_EQ(ReadInfoFile(*session, path.c_str()), 1);
  EXPECT_EQ(session->savedMask, 0x4u | 0x40000000 | 0x10000000);
  EXPECT_EQ(session->equationRecords.count, 2);
}

TEST_F(SettingsFileTest, PlotNodeKeepsItsTwoCalibrationsNumberedFromOne) {
  auto writer = newSession(kTypePLOTNODE);
  fillHandRead(*writer);
  writer->instrumentSettings.mask = 0x00008002;
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  const std::string text = fileText();
  EXPECT_NE(text.find("\r\ncal01=\"0.5 cal01 1.25\"\r\ncal02=\"2.5 3.5\"\r\n"), std::string::npos);
  EXPECT_EQ(text.find("cal00"), std::string::npos);

  auto reader = newSession(kTypePLOTNODE);
  ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
  EXPECT_STREQ(reader->instrumentSettings.cal[0], "0.5 cal01 1.25");
  EXPECT_STREQ(reader->instrumentSettings.cal[1], "2.5 3.5");

  // Without cal01 nothing is taken, not even cal02.
  writeText("type=\"PLOTNODE\"\r\ncal02=\"2\"\r\n");
  auto partial = newSession(kTypePLOTNODE);
  ASSERT_EQ(ReadInfoFile(*partial, path.c_str()), 1);
  EXPECT_EQ(partial->savedMask, 0x4u);
  EXPECT_STREQ(partial->instrumentSettings.cal[1], "");
}

TEST_F(SettingsFileTest, EachLoggerKindReadsBackWhatItWrote) {
  // The class name each kind writes, QLG2 included, is accepted by all three.
  struct Case {
    int8_t type;
    int8_t deviceClass;
  } cases[] = {{kTypeTL30, kClassTl30}, {kTypeNX7, kClassNx7}, {kTypeQLG, kClassQlg2}};
  for (const Case& c : cases) {
    auto writer = newSession(c.type);
    fillLogger(*writer);
    writer->loggerSettings.deviceClass = c.deviceClass;
    setText(writer->loggerSettings.apnPassword, "s3cret-apn");
    setText(writer->loggerSettings.authKey, "0123456789abcdef0123456789ABCDEF");
    ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);

    auto reader = newSession(c.type);
    ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1) << DeviceClassName(c.deviceClass);
    const DeviceSettingsRecord& s = reader->loggerSettings;
    const uint32_t expected = kSettingDeviceId | kSettingName | kSettingSerialNumber | kSettingTrait |
                              kSettingWakeInterval | kSettingPadcRate | kSettingPorts | kSettingDepths |
                              kSettingAdc15 | kSettingBuild | kSettingDataParameter | kSettingRadioMode |
                              kSettingRadioChannel | kSettingRadioSubChannel | kSettingSite | kSettingLatitude |
                              kSettingLongitude | kSettingTimeZone | kSettingReportMode | kSettingApn |
                              kSettingApnUser | kSettingApnPassword | kSettingHost | kSettingAuthKey |
                              kSettingIpPort;
    EXPECT_EQ(reader->savedMask, expected) << std::hex << (reader->savedMask ^ expected);
    EXPECT_EQ(s.settingsMask, expected);
    EXPECT_EQ(s.capabilityMask, 0x0707FFF7u);
    EXPECT_STREQ(s.deviceId, "D0042");
    EXPECT_STREQ(s.deviceName, "Field7");
    EXPECT_STREQ(s.serialNumber, "TL30-1234");
    EXPECT_EQ(s.trait, kTraitValid | kTraitCellular | kTraitRadio);
    EXPECT_EQ(s.wakeInterval, 900);
    EXPECT_EQ(s.padcRate, 10);
    EXPECT_EQ(std::vector<int>(s.ports, s.ports + 5), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(std::vector<int>(s.depths, s.depths + 5), (std::vector<int>{10, 20, 30, 255, 255}));
    EXPECT_EQ(std::vector<int>(s.adc15Offsets, s.adc15Offsets + 5), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(s.adc30Slopes[0], 0) << "no ADC30 lines were written";
    EXPECT_EQ(s.radioSubChannel, 1234);
    EXPECT_STREQ(s.site, "North Plot");
    EXPECT_DOUBLE_EQ(s.latitude, -33.86785);
    EXPECT_DOUBLE_EQ(s.longitude, 151.2);
    EXPECT_EQ(s.timeZone, 40);
    EXPECT_STREQ(s.apnPassword, "s3cret-apn");
    EXPECT_STREQ(s.authKey, "0123456789abcdef0123456789ABCDEF");
    EXPECT_STREQ(s.host, "data.example.net");
    EXPECT_EQ(s.ipPort, 5001);
    EXPECT_STREQ(s.buildText, "B2026-07");
  }
}

TEST_F(SettingsFileTest, LoggerMaskCombinesTraitAndSubChannelBitsWithoutCarry) {
  writeText(std::string(kHeader) +
            "type=\"Tl30\"\r\nname=\"N1\"\r\ntrait=\"8\"\r\nrch=\"2\"\r\nrsch=\"77\"\r\nipport=\"\"\r\n");
  auto session = newSession(kTypeTL30);
  ASSERT_EQ(ReadInfoFile(*session, path.c_str()), 1);
  EXPECT_EQ(session->savedMask, kSettingName | kSettingTrait | kSettingRadioChannel | kSettingRadioSubChannel |
                                    kSettingIpPort);
  EXPECT_EQ(session->loggerSettings.trait, kTraitCellular | kTraitRadio | kTraitValid);
  EXPECT_EQ(session->loggerSettings.radioSubChannel, 77);
}

// A logger without a radio still has an rsch line in its file; its trait
// line says there is no radio, and the reading keeps it so.
TEST_F(SettingsFileTest, LoggerTraitLineDecidesWhetherARadioIsFitted) {
  writeText("type=\"nX7\"\r\ntrait=\"16384\"\r\nrch=\"0\"\r\nrsch=\"0\"\r\n");
  auto session = newSession(kTypeNX7);
  ASSERT_EQ(ReadInfoFile(*session, path.c_str()), 1);
  EXPECT_EQ(session->loggerSettings.trait, kTraitValid);
  EXPECT_EQ(session->savedMask, kSettingTrait | kSettingRadioChannel | kSettingRadioSubChannel);
}

TEST_F(SettingsFileTest, LoggerValuesComeFromTheirOwnLines) {
  // The host line comes first and its value begins with the APN key's text,
  // the name holds the serial number's key; each value comes from its own
  // line. Uncalibrated ADC lines set no bit.
  writeText("type=\"nX7\"\r\nhost=\"apn.example.net\"\r\napn=\"internet\"\r\nname=\"snow\"\r\nsn=\"NX-9\"\r\n"
            "ADC30 slopes=\"255 1 1 1 1\"\r\nADC30 offsets=\"4 4 4 4 4\"\r\nports=\"1 2 3\"\r\n");
  auto session = newSession(kTypeNX7);
  fillLogger(*session);  // ADC15 values from before are not the file's
  ASSERT_EQ(ReadInfoFile(*session, path.c_str()), 1);
  const DeviceSettingsRecord& s = session->loggerSettings;
  EXPECT_STREQ(s.host, "apn.example.net");
  EXPECT_STREQ(s.apn, "internet");
  EXPECT_STREQ(s.serialNumber, "NX-9");
  EXPECT_EQ(session->savedMask, kSettingHost | kSettingApn | kSettingName | kSettingSerialNumber)
      << "a ports line of three values is not taken";
}

TEST_F(SettingsFileTest, OlderLoggerKindsReadTheirOwnKeys) {
  struct Case {
    const char* what;
    int8_t type;
    const char* text;
    uint32_t mask;
    uint32_t capabilities;
    uint32_t trait;
    uint8_t fifthPort;
  } cases[] = {
      {"Tl3b ports lines", kTypeTL3B,
       "type=\"Tl3b\"\r\nname=\"B1\"\r\nwake=\"60\"\r\nPort number=\"1\" value=\"4\"\r\n"
       "Port number=\"5\" value=\"9\"\r\nrch=\"3\"\r\n",
       kSettingName | kSettingWakeInterval | kSettingPorts, 0x000474BE, 0, 9},
      {"Tl3b fifth port zero", kTypeTL3B, "type=\"Tl3b\"\r\nPort number=\"1\" value=\"4\"\r\n", 0, 0x000474BE, 0,
       0},
      {"relay base sub-channel sets the trait", kTypeRB,
       "type=\"RelayBase\"\r\nsn=\"R-1\"\r\ntrait=\"8\"\r\nrsch=\"5\"\r\ndata=\"1\"\r\n",
       kSettingSerialNumber | kSettingRadioSubChannel | kSettingTrait | kSettingDataParameter, 0x00024583,
       kTraitValid | kTraitRadio, 0},
  };
  for (const Case& c : cases) {
    writeText(c.text);
    auto session = newSession(c.type);
    ASSERT_EQ(ReadInfoFile(*session, path.c_str()), 1) << c.what;
    EXPECT_EQ(session->savedMask, c.mask) << c.what;
    EXPECT_EQ(session->loggerSettings.capabilityMask, c.capabilities) << c.what;
    EXPECT_EQ(session->loggerSettings.trait, c.trait) << c.what;
    EXPECT_EQ(session->loggerSettings.ports[4], c.fifthPort) << c.what;
  }
}

TEST_F(SettingsFileTest, SensorReadsBackAddressCalibrationsAndSerialNumber) {
  auto writer = newSession(kTypeHUMOXE);
  fillSensor(*writer);
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  auto reader = newSession(kTypeHUMOXE);
  reader->savedMask = 0x55;
  setText(reader->sensor.xaCalibration, "stale");
  ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
  EXPECT_EQ(reader->sensor.address, '3');
  EXPECT_STREQ(reader->sensor.x4Calibration, "1.0 2.0 3.0");
  EXPECT_STREQ(reader->sensor.xaCalibration, "");
  EXPECT_STREQ(reader->sensor.serialNumber, "X-77");
  EXPECT_EQ(reader->savedMask, 0u);
}

TEST_F(SettingsFileTest, FileOfAnotherFamilyOrKindChangesNothing) {
  struct Case {
    const char* what;
    int8_t fileType;
    void (*fill)(Orva_protocol&);
    int8_t sessionType;
  } cases[] = {
      {"logger file for a HandRead", kTypeTL30, fillLogger, kTypeHR},
      {"HandRead file for a logger", kTypeHR, fillHandRead, kTypeTL30},
      {"HandRead file for a sensor", kTypeHR, fillHandRead, kTypeHUMOXE},
      {"sensor file for a HandRead", kTypeHUMOXE, fillSensor, kTypeHR},
      {"HandRead file for another kind", kTypeHR, fillHandRead, kTypePW},
      {"Tl30 file for a relay base", kTypeTL30, fillLogger, kTypeRB},
      {"HandRead file for a Hygra VS", kTypeHR, fillHandRead, kTypeHVS},
  };
  for (const Case& c : cases) {
    auto writer = newSession(c.fileType);
    c.fill(*writer);
    ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1) << c.what;

    auto reader = newSession(c.sessionType);
    fillHandRead(*reader);
    fillSensor(*reader);
    fillLogger(*reader);
    fillRecords(&reader->userRecords, {"b2xk"});
    reader->instrumentSettings.mask = 0x12;
    reader->savedMask = 0x34;
    const auto logger = bytesOf(reader->loggerSettings);
    const auto instrument = bytesOf(reader->instrumentSettings);
    const std::string calibration = reader->sensor.x4Calibration;
    EXPECT_EQ(ReadInfoFile(*reader, path.c_str()), -30) << c.what;
    EXPECT_EQ(bytesOf(reader->loggerSettings), logger) << c.what;
    EXPECT_EQ(bytesOf(reader->instrumentSettings), instrument) << c.what;
    EXPECT_EQ(reader->sensor.x4Calibration, calibration) << c.what;
    EXPECT_EQ(reader->sensor.address, '3') << c.what;
    EXPECT_EQ(reader->savedMask, 0x34u) << c.what;
    EXPECT_EQ(reader->userRecords.count, 1) << c.what;
  }
}

TEST_F(SettingsFileTest, ReadFailuresGiveTheirCodes) {
  writeText("type=\"HR\"\r\n");
  struct Case {
    const char* what;
    int8_t type;
    std::string path;
    int32_t code;
  } cases[] = {
      {"no path", kTypeHR, "", -10},
      {"missing file", kTypeHR, dir.file("missing.settings.txt"), -102},
      {"missing file of a type without settings", kTypeTL3, dir.file("missing.settings.txt"), -102},
      {"a folder (kept apart from the instrument's codes)", kTypeHR, dir.path().string(), -1000 - EISDIR},
      {"unknown type", kTypeUnknown, path, -13},
      {"old Tl3", kTypeTL3, path, -13},
      {"hub base", kTypeHB, path, -13},
      {"outside the table", 40, path, -13},
  };
  for (const Case& c : cases) {
    auto session = newSession(c.type);
    EXPECT_EQ(ReadInfoFile(*session, c.path.c_str()), c.code) << c.what;
  }
  EXPECT_EQ(ReadInfoFile(*newSession(kTypeHR), nullptr), -10);
  // Access rights do not stop root.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    EXPECT_EQ(ReadInfoFile(*newSession(kTypeHR), path.c_str()), -105);
  }
}

TEST_F(SettingsFileTest, FileLargerThanAnySettingsFileIsRefused) {
  std::string text = "type=\"HR\"\r\nsn=\"BIG\"\r\n";
  text.resize(1024 * 1024, ' ');
  writeText(text);
  auto session = newSession(kTypeHR);
  EXPECT_EQ(ReadInfoFile(*session, path.c_str()), 1) << "a file of exactly 1 MiB is read";
  writeText(text + " ");
  EXPECT_EQ(ReadInfoFile(*session, path.c_str()), -60);
}

TEST_F(SettingsFileTest, TruncatedFilesReadWhatTheyHoldAndNeverHalfACredential) {
  auto writer = newSession(kTypeTL30);
  fillLogger(*writer);
  setText(writer->loggerSettings.apnPassword, "s3cret-apn");
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  const std::string whole = fileText();
  // A value runs to the file's end when its closing quote is cut off.
  const size_t typeReadable = whole.find("type=\"Tl30") + std::strlen("type=\"Tl30");
  for (size_t length = 0; length < whole.size(); ++length) {
    writeText(whole.substr(0, length));
    auto reader = newSession(kTypeTL30);
    EXPECT_EQ(ReadInfoFile(*reader, path.c_str()), length >= typeReadable ? 1 : -30) << "length " << length;
    if (reader->savedMask & kSettingApnPassword) {
      EXPECT_STREQ(reader->loggerSettings.apnPassword, "s3cret-apn") << "length " << length;
    }
  }
}

TEST_F(SettingsFileTest, CredentialsAreSealedAndOpenOnlyWithTheWritersKey) {
  auto writer = newSession(kTypeTL30);
  fillLogger(*writer);
  setText(writer->loggerSettings.apnPassword, "s3cret-apn");
  setText(writer->loggerSettings.authKey, "00112233445566778899aabbccddeeff");
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  const std::string text = fileText();
  EXPECT_EQ(text.find("s3cret-apn"), std::string::npos);
  EXPECT_EQ(text.find("00112233445566778899aabbccddeeff"), std::string::npos);
  EXPECT_NE(text.find("passwd=\"orvaseal1:"), std::string::npos);
  EXPECT_NE(text.find("authkey=\"orvaseal1:"), std::string::npos);

  // Another user's key: both credentials stay empty and unmarked, the rest
  // is read, and the log names the keys and the file but not the values.
  auto other = newSession(kTypeTL30, dir.file("other/credentials.key"));
  std::string ignored;
  ASSERT_EQ(other->credentials.Seal("makes the other key", &ignored), 1);
  ASSERT_EQ(ReadInfoFile(*other, path.c_str()), 1);
  EXPECT_STREQ(other->loggerSettings.apnPassword, "");
  EXPECT_STREQ(other->loggerSettings.authKey, "");
  EXPECT_EQ(other->savedMask & (kSettingApnPassword | kSettingAuthKey), 0u);
  EXPECT_STREQ(other->loggerSettings.host, "data.example.net");
  EXPECT_NE(other->savedMask & kSettingHost, 0u);
  const std::string logged = logText();
  EXPECT_NE(logged.find("passwd"), std::string::npos);
  EXPECT_NE(logged.find("authkey"), std::string::npos);
  EXPECT_NE(logged.find(path), std::string::npos);
  EXPECT_EQ(logged.find("s3cret-apn"), std::string::npos);
  EXPECT_EQ(logged.find("orvaseal1:"), std::string::npos);

  // No key at all (a lost key file) reads the same way.
  auto lost = newSession(kTypeTL30, dir.file("lost/credentials.key"));
  ASSERT_EQ(ReadInfoFile(*lost, path.c_str()), 1);
  EXPECT_EQ(lost->savedMask & (kSettingApnPassword | kSettingAuthKey), 0u);

  // A file sealed on another system reads the same way with the writer's own
  // key: its values are never restored as the literal text after the mark.
  const std::string ownMark(OwnSealMark());
  for (const SealMark& mark : kSealMarks) {
    if (mark.mark == ownMark) continue;
    SCOPED_TRACE(mark.mark);
    std::string elsewhere = text;
    for (size_t at = elsewhere.find(ownMark); at != std::string::npos; at = elsewhere.find(ownMark, at)) {
      elsewhere.replace(at, ownMark.size(), mark.mark);
    }
    writeText(elsewhere);
    auto reader = newSession(kTypeTL30);
    ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
    EXPECT_STREQ(reader->loggerSettings.apnPassword, "");
    EXPECT_EQ(reader->savedMask & (kSettingApnPassword | kSettingAuthKey), 0u);
    EXPECT_NE(reader->savedMask & kSettingHost, 0u);
  }
}

TEST_F(SettingsFileTest, PlainCredentialsAreStillReadAndCutToTheirWidth) {
  writeText("type=\"Tl30\"\r\npasswd=\"plain-pw\"\r\nauthkey=\"00112233445566778899aabbccddeeffEXTRA\"\r\n");
  auto session = newSession(kTypeTL30);
  ASSERT_EQ(ReadInfoFile(*session, path.c_str()), 1);
  EXPECT_STREQ(session->loggerSettings.apnPassword, "plain-pw");
  EXPECT_STREQ(session->loggerSettings.authKey, "00112233445566778899aabbccddeeff");
  EXPECT_EQ(session->savedMask, kSettingApnPassword | kSettingAuthKey);
}

TEST_F(SettingsFileTest, CredentialThatCannotBeSealedStopsTheWriteBeforeTheFile) {
  // The key's folder cannot be made: a plain file stands in its place.
  const std::string blocker = dir.file("blocker");
  std::ofstream(blocker) << "x";
  writeText("previous backup");
  auto session = newSession(kTypeTL30, blocker + "/credentials.key");
  fillLogger(*session);
  setText(session->loggerSettings.apnPassword, "s3cret-apn");
  EXPECT_EQ(WriteInfoFile(*session, path.c_str()), kCredentialNoKey);
  EXPECT_EQ(fileText(), "previous backup");
  EXPECT_EQ(logText().find("s3cret-apn"), std::string::npos);
}

// A key file a power cut left empty (or cut short): a restore reads every
// other setting and the box tells why the credentials were not, naming the
// key file; a new backup is refused before any file is touched, and the
// key file stays as it is.
TEST_F(SettingsFileTest, ADamagedKeyFileIsNamedAndNeitherSealsNorIsReplaced) {
  auto writer = newSession(kTypeTL30);
  fillLogger(*writer);
  setText(writer->loggerSettings.apnPassword, "s3cret-apn");
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  const std::string backup = fileText();

  for (const size_t keptBytes : {size_t{0}, size_t{20}}) {
    SCOPED_TRACE(keptBytes);
    writeText(backup);
    std::filesystem::resize_file(keyPath, keptBytes);
    auto reader = newSession(kTypeTL30);
    ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
    EXPECT_STREQ(reader->loggerSettings.apnPassword, "");
    EXPECT_EQ(reader->savedMask & kSettingApnPassword, 0u);
    EXPECT_NE(reader->savedMask & kSettingHost, 0u);
    EXPECT_EQ(reader->credentials.KeyFailure(), kCredentialDamagedKey);
    EXPECT_NE(logText().find("CredentialBox: The key file " + keyPath + " is damaged: "), std::string::npos);

    setText(reader->loggerSettings.apnPassword, "s3cret-apn");
    EXPECT_EQ(WriteInfoFile(*reader, path.c_str()), kCredentialDamagedKey);
    EXPECT_EQ(fileText(), backup);
    EXPECT_EQ(std::filesystem::file_size(keyPath), keptBytes);
  }
  EXPECT_EQ(logText().find("s3cret-apn"), std::string::npos);
}

// A file that records what was captured gives back exactly the recorded
// settings the connected firmware keeps, each from its own key: a setting
// whose read failed never comes back as 0 or as an empty text, and the
// settings the earlier bodies had no key for, or did not read back, do.
TEST_F(SettingsFileTest, FileWithTheCapturedLineGivesBackExactlyWhatWasCaptured) {
  struct Case {
    const char* what;
    int8_t type;
    int32_t version;    // of the connected firmware
    uint32_t captured;  // the mask the capture ended with
    uint32_t expected;  // besides 0x4, the file's type accepted
  } cases[] = {
      {"HandRead whole", kTypeHR, 138, 0x00AC0013, 0x00AC0013},
      {"HandRead whose contrast read failed", kTypeHR, 138, 0x00AC0003, 0x00AC0003},
      {"HandRead whose name read failed", kTypeHR, 138, 0x00AC0012, 0x00AC0012},
      {"Hygra Sorb: offsets, factory weight, sys, auto", kTypeHSRB, 100, 0x80027402, 0x80027402},
      {"Hygra Sorb whose wtoffset read failed", kTypeHSRB, 100, 0x80026402, 0x80026402},
      {"Hygra Mini: hadj and tau", kTypeHMINI, 100, 0x4000007A, 0x4000007A},
      {"Stoma Meter: fvals", kTypePW, 100, 0x000000B2, 0x000000B2},
      {"PW70 2.00: serial number, contrast, config", kTypePW70, 200, 0x07000C12, 0x07000C12},
      {"PW70 2.00 file on 1.99 firmware", kTypePW70, 199, 0x07000C12, 0x07000400},
      {"PW70 1.99 without contrast", kTypePW70, 199, 0x07000400, 0x07000400},
      {"Hygra 9 2.05: serial number and user values", kTypeHG9, 205, 0x38000842, 0x38000842},
      {"Hygra 9 2.04 keeps no user values", kTypeHG9, 204, 0x38000842, 0x38000802},
      {"plot node whose second calibration failed", kTypePLOTNODE, 100, 0x00000002, 0x00000002},
      {"bits the kind does not capture are not taken", kTypeDPX7, 100, 0xFFFFFFFF, 0x00000802},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto writer = newSession(c.type);
    fillEveryInstrumentField(*writer);
    InstrumentSettingsRecord& w = writer->instrumentSettings;
    setText(w.wtoffset, "wto 1");
    setText(w.wtfactory, "wtf 2");
    setText(w.p1offset, "p1 3");
    setText(w.sys, "sys 4");
    setText(w.autoText, "auto 5");
    w.mask = c.captured;
    ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);

    auto reader = newSession(c.type);
    reader->identity.version = static_cast<uint32_t>(c.version);
    reader->loggerSettings.version = c.version;
    ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
    const InstrumentSettingsRecord& r = reader->instrumentSettings;
    EXPECT_EQ(r.mask, 0x4 | c.expected) << std::hex << (r.mask ^ (0x4 | c.expected));
    EXPECT_EQ(reader->savedMask, r.mask);
    // Each setting taken holds the value written.
    const auto same = [&](uint32_t bit, const std::string& read, const std::string& written) {
      if (r.mask & bit) {
        EXPECT_EQ(read, written) << std::hex << bit;
      }
    };
    same(0x10, std::to_string(r.contr), std::to_string(w.contr));
    same(0x1, r.name, w.name);
    same(0x2, r.sn, w.sn);
    same(0x800, r.config, w.config);
    same(0x20, r.fvals, w.fvals);
    same(0x40, r.uvals, w.uvals);
    same(0x1000, r.wtoffset, "wto 1");
    same(0x20000, r.wtfactory, "wtf 2");
    same(0x2000, r.p1offset, "p1 3");
    same(0x80000000, r.sys, "sys 4");
    same(0x4000, r.autoText, "auto 5");
    if (r.mask & 0x40000000) {
      EXPECT_STREQ(r.hadj, "hadj 11");
      EXPECT_EQ(r.tau, 12);
    }
  }
}

// The lines the earlier bodies lacked come after the body's last line,
// then the mask the capture ended with; a whole capture's body is
// otherwise the same.
TEST_F(SettingsFileTest, SettingsWithoutAnEarlierKeyFollowTheBody) {
  auto writer = newSession(kTypeHSRB);
  fillEveryInstrumentField(*writer);
  writer->userRecords = RecordSet{};
  writer->equationRecords = RecordSet{};
  InstrumentSettingsRecord& w = writer->instrumentSettings;
  setText(w.wtoffset, "wto 1");
  setText(w.sys, "sys 4");
  w.mask = 0x80027402;
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  const std::string text = fileText();
  EXPECT_NE(text.find("hadj=\"hadj 11\"\r\nwtoffset=\"wto 1\"\r\np1offset=\"\"\r\nauto=\"\"\r\nwtfactory=\"\"\r\n"
                      "sys=\"sys 4\"\r\ncaptured=\"80027402\"\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.size(), text.find("captured=") + std::strlen("captured=\"80027402\"\r\n"));
}

TEST_F(SettingsFileTest, CapturedLineThatHoldsNoMaskRefusesTheFile) {
  for (const char* line : {"captured=\"\"", "captured=\"12x4\"", "captured=\"123456789\"", "captured=\"-1\""}) {
    SCOPED_TRACE(line);
    writeText(std::string("type=\"HR\"\r\nsn=\"HR-1\"\r\n") + line + "\r\n");
    auto session = newSession(kTypeHR);
    const std::vector<unsigned char> before = bytesOf(session->instrumentSettings);
    EXPECT_EQ(ReadInfoFile(*session, path.c_str()), -30);
    EXPECT_EQ(bytesOf(session->instrumentSettings), before);
  }
  // Cut before its closing quote, it is the end of a cut file, read as one
  // without the line.
  writeText("type=\"HR\"\r\nsn=\"HR-1\"\r\ncaptured=\"000");
  auto session = newSession(kTypeHR);
  ASSERT_EQ(ReadInfoFile(*session, path.c_str()), 1);
  EXPECT_EQ(session->savedMask, 0x4u | 0x2);
}

// The hardware trait belongs to the logger a file came from: restored onto
// another kind of logger, the file's trait is not taken.
TEST_F(SettingsFileTest, LoggerFileOfAnotherKindLeavesTheTrait) {
  auto writer = newSession(kTypeTL30);
  fillLogger(*writer);
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  for (const int8_t type : {kTypeNX7, kTypeQLG}) {
    auto reader = newSession(type);
    reader->loggerSettings.trait = kTraitValid;
    ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
    EXPECT_EQ(reader->savedMask & kSettingTrait, 0u);
    EXPECT_EQ(reader->loggerSettings.trait, kTraitValid);
    EXPECT_NE(reader->savedMask & kSettingRadioSubChannel, 0u) << "the rest is taken";
  }
}

// Files that record what was captured keep a Tl3b's ports on the line this
// program writes.
TEST_F(SettingsFileTest, Tl3bPortsComeBackFromThePortsLine) {
  auto writer = newSession(kTypeTL3B);
  DeviceSettingsRecord& w = writer->loggerSettings;
  w.settingsMask = 0x08000077;
  setText(w.deviceName, "B1");
  const uint8_t ports[] = {1, 0, 2, 0, 3};
  std::memcpy(w.ports, ports, 5);
  ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
  auto reader = newSession(kTypeTL3B);
  ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
  EXPECT_NE(reader->savedMask & kSettingPorts, 0u);
  EXPECT_EQ(std::vector<int>(reader->loggerSettings.ports, reader->loggerSettings.ports + 5),
            (std::vector<int>{1, 0, 2, 0, 3}));
}

// An address that is a NUL or a control byte cannot cut the file: the
// character line is left empty and the number carries it.
TEST_F(SettingsFileTest, SensorAddressThatIsNoCharacterCannotCutTheFile) {
  for (const char address : {'\0', '\r', '"', '\x7F'}) {
    SCOPED_TRACE(static_cast<int>(address));
    auto writer = newSession(kTypeHUMOXE);
    fillSensor(*writer);
    writer->sensor.address = address;
    ASSERT_EQ(WriteInfoFile(*writer, path.c_str()), 1);
    const std::string text = fileText();
    EXPECT_NE(text.find("\r\naddress=\"\"\r\naddressInt=\"" + std::to_string(address) + "\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nsn=\"X-77\"\r\n"), std::string::npos);
    auto reader = newSession(kTypeHUMOXE);
    ASSERT_EQ(ReadInfoFile(*reader, path.c_str()), 1);
    EXPECT_EQ(reader->sensor.address, address);
    EXPECT_STREQ(reader->sensor.serialNumber, "X-77");
  }
}

// A write that fails part way (here the file size limit of a child
// process) leaves the previous file byte for byte and no new file beside
// it, and reports the failure.
TEST_F(SettingsFileTest, WriteThatFailsPartWayKeepsThePreviousFile) {
  const std::string previous = "previous backup\r\n" + std::string(300, 'p');
  writeText(previous);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{200, 200};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto session = newSession(kTypeHR);
    fillEveryInstrumentField(*session);
    _exit(WriteInfoFile(*session, path.c_str()) == -1000 - EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reports the system error";
  EXPECT_EQ(fileText(), previous);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names.size(), 2u) << "only the settings file and the log";
  EXPECT_NE(logText().find("the old file is kept"), std::string::npos);
}

}  // namespace
