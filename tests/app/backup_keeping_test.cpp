// Keeping an earlier run's settings backup file: its new name, never
// overwriting, and the comparison of two captures with sealed values.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "backup_keeping.h"
#include "credential_box.h"
#include "temp_dir.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(BackupKeepingTest, TheKeptNameCarriesTheLocalTime) {
  struct tm local {};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 15;
  local.tm_hour = 10;
  local.tm_min = 20;
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  EXPECT_EQ(KeptBackupName("/d/HandRead.settings.txt", when), "/d/HandRead.settings.2026-12-15T10-20-00.txt");
  EXPECT_EQ(KeptBackupName("/d/odd", when), "/d/odd.2026-12-15T10-20-00.txt");
}

TEST(BackupKeepingTest, AFileIsMovedAsideAndNeverOverwritesAnother) {
  TempDir dir;
  const std::string path = dir.file("HandRead.settings.txt");
  std::string kept;
  EXPECT_EQ(KeepBackupFile(path, &kept), 0);

  WriteFile(path, "first");
  ASSERT_EQ(KeepBackupFile(path, &kept), 1);
  EXPECT_EQ(ReadWholeFile(kept), "first");
  struct stat info {};
  EXPECT_NE(stat(path.c_str(), &info), 0);

  // A second file with the same time keeps both.
  WriteFile(path, "second");
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  ASSERT_EQ(stat(kept.c_str(), &info), 0);
  times[1].tv_sec = info.st_mtime;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  std::string secondKept;
  ASSERT_EQ(KeepBackupFile(path, &secondKept), 1);
  EXPECT_NE(secondKept, kept);
  EXPECT_EQ(secondKept.substr(secondKept.size() - 6), "-2.txt");
  EXPECT_EQ(ReadWholeFile(kept), "first");
  EXPECT_EQ(ReadWholeFile(secondKept), "second");
}

TEST(BackupKeepingTest, CapturesAreComparedWithTheirSealedValuesOpened) {
  TempDir dir;
  CredentialBox box(dir.file("key"));
  std::string sealedOnce, sealedTwice, sealedOther;
  ASSERT_EQ(box.Seal("secret", &sealedOnce), 1);
  ASSERT_EQ(box.Seal("secret", &sealedTwice), 1);
  ASSERT_EQ(box.Seal("other", &sealedOther), 1);
  ASSERT_NE(sealedOnce, sealedTwice);
  const std::string head = "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\nsn=\"A1\"\r\npasswd=\"";
  WriteFile(dir.file("a"), head + sealedOnce + "\"\r\n");
  WriteFile(dir.file("b"), head + sealedTwice + "\"\r\n");
  WriteFile(dir.file("c"), head + sealedOther + "\"\r\n");
  WriteFile(dir.file("d"), head + "secret\"\r\nsn=\"B2\"\r\n");
  EXPECT_TRUE(SameSettingsFiles(dir.file("a"), dir.file("b"), box));
  EXPECT_FALSE(SameSettingsFiles(dir.file("a"), dir.file("c"), box));
  EXPECT_FALSE(SameSettingsFiles(dir.file("a"), dir.file("d"), box));
  EXPECT_FALSE(SameSettingsFiles(dir.file("a"), dir.file("missing"), box));
  // A value that does not open is never taken as equal.
  CredentialBox otherUser(dir.file("other-key"));
  EXPECT_FALSE(SameSettingsFiles(dir.file("a"), dir.file("b"), otherUser));
}

}  // namespace
