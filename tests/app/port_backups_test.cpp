// The backups' names that an instrument's serial number or a port name
// cannot lead out of the data folder, and the port's journal: read back as
// written, bound to its adapter, never followed out of its folder, and
// readable by (and from) an earlier build's record.
#include <gtest/gtest.h>

#include <fstream>

#include "orva_protocol.h"
#include "port_backups.h"
#include "run_journal.h"
#include "temp_dir.h"

namespace {

// Binary mode puts line ends on disk exactly as given. The temporary stream closes at the end of
// the statement, so a read that follows sees the whole text.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each character outside the kept set becomes one underscore, so the six dots and slashes of
// "../../etc" give six underscores before "etc". No separator or leading dot is left to change
// where the file lands.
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
  // The folder may come with its trailing slash; the joined path still holds just one.
  EXPECT_EQ(PortJournalFileName("/d/", "HandRead", "ttyUSB0"), "/d/HandRead.port-ttyUSB0.backup");
  // The aside name is built from the journal's own path, with the serial number put before the
  // ending and cleaned by the same rule: HR/1 becomes HR_1.
  EXPECT_EQ(AsideJournalFileName("/d/HandRead.port-ttyUSB0.backup", "HR/1"),
            "/d/HandRead.port-ttyUSB0.sn-HR_1.backup");
}

TEST(RunJournalTest, AJournalReadsBackAsWrittenWithTheBackupOnItsFirstLine) {
  TempDir dir;
  const std::string path = PortJournalFileName(dir.path(), "HandRead", "ttyUSB0");
  RunJournal journal;
  EXPECT_FALSE(ReadRunJournal(path, &journal));
  journal.backupFile = SerialBackupFileName(dir.path(), "HandRead", "HR-1");
  journal.serialNumber = "HR-1";
  journal.type = 14;
  journal.adapter = "usb-serial:0403:6001:FT1\nstep=done";  // a value cannot add a line
  journal.port = "ttyUSB0";
  journal.time = "2026-12-18T10:20:00Z";
  // Each pass writes to the same path, so reading back the new step also shows that a later write
  // replaces the earlier one.
  for (JournalStep step : {JournalStep::kCaptured, JournalStep::kEraseBegun, JournalStep::kDone}) {
    journal.step = step;
    ASSERT_EQ(WriteRunJournal(path, journal), 0);
    RunJournal read;
    ASSERT_TRUE(ReadRunJournal(path, &read));
    // The file's first line holds the bare name only, yet the full path comes back: reading joins
    // the name to the folder the journal lies in.
    EXPECT_EQ(read.backupFile, journal.backupFile);
    EXPECT_EQ(read.serialNumber, "HR-1");
    EXPECT_EQ(read.type, 14);
    // The line feed comes back as an underscore, so this field is not returned unchanged. Written
    // raw, "step=done" would stand on a line of its own and could pass for the journal's step.
    EXPECT_EQ(read.adapter, "usb-serial:0403:6001:FT1_step=done");
    EXPECT_EQ(read.port, "ttyUSB0");
    EXPECT_EQ(read.time, journal.time);
    EXPECT_EQ(read.step, step) << JournalStepName(step);
  }
  // The first line is what an earlier build reads.
  std::ifstream file(path);
  std::string first;
  std::getline(file, first);
  EXPECT_EQ(first, "HandRead.HR-1.settings.txt");
}

TEST(RunJournalTest, AnythingButAPlainFileOnTheFirstLineOrAnUnknownStepIsNoJournal) {
  TempDir dir;
  const std::string path = dir.file("HandRead.port-ttyUSB0.backup");
  // The first line must be a bare file name: a path, a leading dot, a space or an empty line makes
  // the read fail. The last entry has a good name and fails on its step alone.
  for (const char* text : {"../secret.txt\n", "/etc/passwd\n", ".hidden\n", "\n", "a b.txt\n", "",
                           "HandRead.HR-1.settings.txt\nstep=half done\n"}) {
    WriteFile(path, text);
    RunJournal journal;
    EXPECT_FALSE(ReadRunJournal(path, &journal)) << text;
  }
  // These are all letters a name may hold, but 5000 of them without a line break are refused as
  // well.
  WriteFile(path, std::string(5000, 'a'));
  RunJournal journal;
  EXPECT_FALSE(ReadRunJournal(path, &journal));
  // An earlier build's record: the backup alone, read as a run in its loader.
  WriteFile(path, "HandRead.HR-1.settings.txt\n");
  ASSERT_TRUE(ReadRunJournal(path, &journal));
  EXPECT_EQ(journal.backupFile, dir.file("HandRead.HR-1.settings.txt"));
  EXPECT_EQ(journal.step, JournalStep::kLoaderStarted);
}

TEST(RunJournalTest, AJournalIsBoundByItsAdapterWhereThereIsOneElseByThePortsName) {
  // When the journal has an adapter, that alone decides: ttyUSB3 with FT1 still matches, while
  // ttyUSB0 with FT2 or with no adapter does not.
  RunJournal journal;
  journal.port = "ttyUSB0";
  journal.adapter = "usb-serial:0403:6001:FT1";
  const struct {
    const char* port;
    const char* adapter;
    bool bound;
  } cases[] = {
      {"ttyUSB0", "usb-serial:0403:6001:FT1", true},
      {"ttyUSB3", "usb-serial:0403:6001:FT1", true},   // renumbered after a replug
      {"ttyUSB0", "usb-serial:0403:6001:FT2", false},  // another cable under the same name
      {"ttyUSB0", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(JournalBoundTo(journal, c.port, c.adapter), c.bound) << c.port << c.adapter;
  // Without a recorded adapter the port's name must match, and the port must have no adapter
  // either: ttyUSB0 is refused once it reports one.
  journal.adapter.clear();
  EXPECT_TRUE(JournalBoundTo(journal, "ttyUSB0", ""));
  EXPECT_FALSE(JournalBoundTo(journal, "ttyUSB1", ""));
  EXPECT_FALSE(JournalBoundTo(journal, "ttyUSB0", "usb-path:1-1.2"));
}

TEST(RunJournalTest, TheFoldersJournalsComePortsFirstThenThoseSetAside) {
  TempDir dir;
  RunJournal journal;
  journal.backupFile = dir.file("HandRead.HR-1.settings.txt");
  // Written before the port's own journal, so the order expected below cannot come from the order
  // of creation.
  ASSERT_EQ(WriteRunJournal(AsideJournalFileName(PortJournalFileName(dir.path(), "HandRead", "ttyS0"), "HR-1"),
                            journal), 0);
  ASSERT_EQ(WriteRunJournal(PortJournalFileName(dir.path(), "HandRead", "ttyS0"), journal), 0);
  // This file and the next must stay out of the list: one belongs to another name prefix, the
  // other has a first line that leads out of the folder. Two of the four files remain.
  ASSERT_EQ(WriteRunJournal(PortJournalFileName(dir.path(), "Other", "ttyS0"), journal), 0);
  WriteFile(dir.file("HandRead.port-ttyS1.backup"), "../x\n");
  const std::vector<JournalFile> found = JournalsIn(dir.path(), "HandRead");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, dir.file("HandRead.port-ttyS0.backup"));
  EXPECT_FALSE(found[0].aside);
  EXPECT_EQ(found[1].path, dir.file("HandRead.port-ttyS0.sn-HR-1.backup"));
  EXPECT_TRUE(found[1].aside);
}

TEST(PortBackupsTest, TheSerialNumberComesFromWhatTheCaptureRead) {
  Orva_protocol session(nullptr);
  EXPECT_EQ(CapturedSerialNumber(session), "");
  std::snprintf(session.instrumentSettings.sn, sizeof session.instrumentSettings.sn, "HR-7");
  EXPECT_EQ(CapturedSerialNumber(session), "");  // not read by the capture
  // The mask bit is what makes the text count; a filled buffer without it gives an empty serial
  // number.
  session.instrumentSettings.mask = kInstSettingSerialNumber;
  EXPECT_EQ(CapturedSerialNumber(session), "HR-7");
  // sn still holds HR-7 here, so clearing the mask leaves the logger's settings, with their own
  // mask bit, as the only source.
  session.instrumentSettings.mask = 0;
  std::snprintf(session.loggerSettings.serialNumber, sizeof session.loggerSettings.serialNumber, "TL-9");
  session.loggerSettings.settingsMask = kSettingSerialNumber;
  EXPECT_EQ(CapturedSerialNumber(session), "TL-9");
}

}  // namespace
