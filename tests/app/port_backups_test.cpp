// The backups of updates on several ports: names that an instrument's serial
// number or a port name cannot lead out of the data folder, and the record
// of which backup belongs to which port.
#include <gtest/gtest.h>

#include <fstream>

#include "orva_protocol.h"
#include "port_backups.h"
#include "temp_dir.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(PortBackupsTest, NamesKeepOnlyLettersDigitsDashesAndUnderscores) {
  const struct {
    const char* serialNumber;
    const char* file;
  } cases[] = {
      {"HR-00417", "/d/HandRead.HR-00417.settings.txt"},
      {"../../etc", "/d/HandRead.______etc.settings.txt"},
      {"A B/C\\x", "/d/HandRead.A_B_C_x.settings.txt"},
      {".hidden", "/d/HandRead._hidden.settings.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialBackupFileName("/d", "HandRead", c.serialNumber), c.file);
  EXPECT_EQ(PortBackupFileName("/d", "HandRead", "/dev/pts/3"), "/d/HandRead.port-_dev_pts_3.settings.txt");
  EXPECT_EQ(PortRecordFileName("/d/", "HandRead", "ttyUSB0"), "/d/HandRead.port-ttyUSB0.backup");
}

TEST(PortBackupsTest, ARecordNamesItsBackupInItsOwnFolderUntilForgotten) {
  TempDir dir;
  const std::string record = PortRecordFileName(dir.path(), "HandRead", "ttyUSB0");
  EXPECT_EQ(RecordedPortBackup(record), "");
  const std::string backup = SerialBackupFileName(dir.path(), "HandRead", "HR-1");
  ASSERT_EQ(RecordPortBackup(record, backup), 1);
  EXPECT_EQ(RecordedPortBackup(record), backup);
  // A second record replaces the first.
  const std::string other = SerialBackupFileName(dir.path(), "HandRead", "HR-2");
  ASSERT_EQ(RecordPortBackup(record, other), 1);
  EXPECT_EQ(RecordedPortBackup(record), other);
  ForgetPortBackup(record);
  EXPECT_EQ(RecordedPortBackup(record), "");
}

TEST(PortBackupsTest, ARecordThatNamesAnythingButAPlainFileIsIgnored) {
  TempDir dir;
  const std::string record = dir.file("HandRead.port-ttyUSB0.backup");
  for (const char* text : {"../secret.txt\n", "/etc/passwd\n", ".hidden\n", "\n", "a b.txt\n"}) {
    WriteFile(record, text);
    EXPECT_EQ(RecordedPortBackup(record), "") << text;
  }
  WriteFile(record, "HandRead.HR-1.settings.txt\n");
  EXPECT_EQ(RecordedPortBackup(record), dir.file("HandRead.HR-1.settings.txt"));
}

TEST(PortBackupsTest, TheSerialNumberComesFromWhatTheCaptureRead) {
  Orva_protocol session(nullptr);
  EXPECT_EQ(CapturedSerialNumber(session), "");
  std::snprintf(session.instrumentSettings.sn, sizeof session.instrumentSettings.sn, "HR-7");
  EXPECT_EQ(CapturedSerialNumber(session), "");  // not read by the capture
  session.instrumentSettings.mask = kInstSettingSerialNumber;
  EXPECT_EQ(CapturedSerialNumber(session), "HR-7");
  session.instrumentSettings.mask = 0;
  std::snprintf(session.loggerSettings.serialNumber, sizeof session.loggerSettings.serialNumber, "TL-9");
  session.loggerSettings.settingsMask = kSettingSerialNumber;
  EXPECT_EQ(CapturedSerialNumber(session), "TL-9");
}

}  // namespace
