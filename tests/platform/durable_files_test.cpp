// Files the updater must not lose: a new file placed whole, and every call
// that names a file reporting a folder it could not make durable, while the
// file stays where the call put it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "files.h"
#include "temp_dir.h"

#ifndef _WIN32
#include "ordinary_user.h"
#endif

namespace fs = std::filesystem;

namespace {

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

size_t entriesIn(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(DurableFiles, PlaceNewFileMakesTheFileWholeOrLeavesTheTakenNameAlone) {
  TempDir dir;
  const std::string path = dir.file("credentials.key");
  const std::string key(32, '\x5A');
  ASSERT_EQ(PlaceNewFile(path, key), 0);
  EXPECT_EQ(ReadWholeFile(path), key);

  EXPECT_EQ(PlaceNewFile(path, "another key"), -EEXIST);
  EXPECT_EQ(ReadWholeFile(path), key);
  EXPECT_EQ(entriesIn(dir.path()), 1u) << "no file under a name of its own is left behind";

  EXPECT_LT(PlaceNewFile(dir.file("no such folder/credentials.key"), key), 0);
}

TEST(DurableFiles, NamingCallsInAnOrdinaryFolderSucceed) {
  TempDir dir;
  const std::string record = dir.file("record");
  ReplaceStep failed = ReplaceStep::Create;
  EXPECT_EQ(ReplaceFileContent(record, "one\n", &failed), 0);
  EXPECT_EQ(PlaceNewFile(dir.file("key"), "key"), 0);
  writeText(dir.file("old"), "old");
  EXPECT_EQ(MoveFileUnlessTaken(dir.file("old"), dir.file("kept")), 1);
  EXPECT_EQ(MoveFileUnlessTaken(dir.file("kept"), record), 0);
  EXPECT_EQ(MoveFileOver(dir.file("kept"), record), 0);
  EXPECT_EQ(ReadWholeFile(record), "old");
  EXPECT_EQ(entriesIn(dir.path()), 2u);
}

#ifndef _WIN32
// A folder whose entries may change but which cannot be opened to be synced
// (write and search permission, no read permission): every naming call does
// its work and then reports the sync it could not do.
TEST(DurableFiles, AFolderThatCannotBeSyncedIsReportedWithTheFileInPlace) {
  struct Case {
    const char* name;
    // Does the call on files in `closed` (and `open`): its result; the
    // expected file in `placed` with `content`.
    std::function<int32_t(const fs::path& closed, const fs::path& open)> call;
    int32_t result;
    const char* placed;  // below the test's folder
    const char* content;
  };
  const Case cases[] = {
      {"ReplaceFileContent",
       [](const fs::path& closed, const fs::path&) {
         ReplaceStep failed = ReplaceStep::Create;
         const int32_t result = ReplaceFileContent((closed / "record").string(), "new\n", &failed);
         EXPECT_EQ(failed, ReplaceStep::SyncFolder);
         return result;
       },
       -EACCES, "closed/record", "new\n"},
      {"PlaceNewFile",
       [](const fs::path& closed, const fs::path&) { return PlaceNewFile((closed / "key").string(), "key"); },
       -EACCES, "closed/key", "key"},
      {"MoveFileOver",
       [](const fs::path& closed, const fs::path&) {
         return MoveFileOver((closed / "old").string(), (closed / "record").string());
       },
       -EACCES, "closed/record", "old"},
      {"MoveFileOver from an open folder into the closed one",
       [](const fs::path& closed, const fs::path& open) {
         return MoveFileOver((open / "moving").string(), (closed / "moved").string());
       },
       -EACCES, "closed/moved", "moving"},
      {"MoveFileOver out of the closed folder, which lost a name",
       [](const fs::path& closed, const fs::path& open) {
         return MoveFileOver((closed / "old").string(), (open / "moved").string());
       },
       -EACCES, "open/moved", "old"},
      {"MoveFileUnlessTaken",
       [](const fs::path& closed, const fs::path&) {
         return MoveFileUnlessTaken((closed / "old").string(), (closed / "kept").string());
       },
       -EACCES, "closed/kept", "old"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path closed = dir.path() / "closed", open = dir.path() / "open";
    fs::create_directories(closed);
    fs::create_directories(open);
    writeText((closed / "record").string(), "old record\n");
    writeText((closed / "old").string(), "old");
    writeText((open / "moving").string(), "moving");
    fs::permissions(closed, fs::perms::owner_write | fs::perms::owner_exec);
    int32_t result = 0;
    RunAsOrdinaryUser([&] { result = c.call(closed, open); });
    fs::permissions(closed, fs::perms::owner_all);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(ReadWholeFile((dir.path() / c.placed).string()), c.content) << c.name;
  }
}
#endif

}  // namespace
