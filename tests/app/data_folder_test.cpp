/*
 * Makes nested folders in a temporary directory and checks them with stat, then expects a negative
 * errno where a file or an empty path makes that impossible.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include "data_folder.h"
#include "temp_dir.h"

namespace {

TEST(DataFolder, IsCreatedWithItsParentsForTheUserOnly) {
  TempDir dir;
  const std::string folder = dir.file("a/b/c");
  EXPECT_EQ(CreateDataFolder(folder), 0);
  // Covers two cases in one call: a trailing slash, and a folder that exists, which counts as
  // success.
  EXPECT_EQ(CreateDataFolder(folder + "/"), 0);  // already there
  for (const char* created : {"a", "a/b", "a/b/c"}) {
    struct stat info {};
    ASSERT_EQ(stat(dir.file(created).c_str(), &info), 0) << created;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
#ifndef _WIN32
    // (On Windows a folder takes the access rules of the folder it is made in.)
    EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
#endif
  }
}

TEST(DataFolder, CannotBeCreatedBelowAFile) {
  TempDir dir;
  FILE* file = fopen(dir.file("plain").c_str(), "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  // A plain file at the path itself gives the same code as one further up; an existing name passes
  // only when it is a folder.
  EXPECT_EQ(CreateDataFolder(dir.file("plain")), -ENOTDIR);
  EXPECT_EQ(CreateDataFolder(dir.file("plain/sub")), -ENOTDIR);
  EXPECT_EQ(CreateDataFolder(""), -ENOENT);
}

TEST(DataFolder, ErrorFileIsNamedAfterTheWindowCaption) {
  EXPECT_EQ(UpdaterCaption(), "HandRead Firmware Updater");
  EXPECT_EQ(ErrorFileIn("/d"), "/d/HandRead Firmware Updater.errors.txt");
  EXPECT_EQ(ErrorFileIn("/d/"), "/d/HandRead Firmware Updater.errors.txt");
}

}  // namespace
