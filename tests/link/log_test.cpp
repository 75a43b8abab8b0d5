/*
 * Exercises OrvaLog on real files and reads them back whole, so stamps, prefixes and line ends are
 * compared exactly. Each test gets a fixture with its own temporary folder, where the log's path
 * is only a name until the test or the first logged line creates the file. The later tests turn to
 * the file's size and to cutting it to its last lines, with failures brought about through the
 * file system itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <regex>
#include <sys/stat.h>

#include "ordinary_user.h"
#include "orva_log.h"
#include "temp_dir.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string path = dir.file("HandRead Firmware Updater.errors.txt");

  // Replaces whatever the file held; an empty text still creates the file, with size 0.
  void writeFile(const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
};

TEST_F(LogTest, LineHasStampTagAndCrLf) {
  OrvaLog log(path, 30);
  int n = log.LogPrint(10, "OrvaBSL", "BSLSendVectors %s", "successful");
  std::string text = ReadWholeFile(path);
  // The file did not exist before, so the returned count must cover the whole line: stamp, tag,
  // message and CR LF.
  EXPECT_EQ(n, static_cast<int>(text.size()));
  std::regex line(R"(^([1-9]|[12][0-9]|3[01]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} )"
                  R"(([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] - OrvaBSL: BSLSendVectors successful\r\n$)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(LogTest, APrefixNamesThePortOfEveryLineOfTwoLogsSharingTheFile) {
  OrvaLog first(path, 30), second(path, 30);
  first.SetLinePrefix("ttyUSB0");
  second.SetLinePrefix("ttyUSB1");
  first.LogPrint(1, "OrvaBSL Host", "one");
  second.LogPrint(1, "OrvaBSL Host", "two");
  // An empty prefix takes the brackets and their space away too, as the third line shows.
  second.SetLinePrefix("");
  second.LogPrint(1, "OrvaBSL Host", "three");
  const std::string text = ReadWholeFile(path);
  EXPECT_NE(text.find(" - [ttyUSB0] OrvaBSL Host: one\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" - [ttyUSB1] OrvaBSL Host: two\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" - OrvaBSL Host: three\r\n"), std::string::npos) << text;
}

TEST_F(LogTest, StampFormatIsUnpaddedWithMonthAbbreviation) {
  struct tm t {};
  t.tm_mday = 2;
  // Months count from 0 in struct tm, so 10 is November.
  t.tm_mon = 10;
  t.tm_year = 2013 - 1900;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(LogStamp(t), "2 Nov 2013 7:05:09");
}

TEST_F(LogTest, LevelsFilterMessages) {
  struct Case {
    uint32_t logLevel;
    uint32_t expectedLevel;  // after construction
    std::vector<uint32_t> written, filtered;
  };
  // A message is written when its level is not above the log's: at 30, level 10 passes and 40 does
  // not.
  const Case cases[] = {
      {30, 30, {1, 10, 30}, {40}},
      {0, 0, {}, {1, 10, 30, 40}},
      {20, 1, {1}, {10, 30, 40}},  // an unaccepted level becomes 1
      {40, 40, {1, 10, 30, 40}, {}},
  };
  for (const Case& c : cases) {
    // Without this, the level 0 case would find the lines of the case before it and its size check
    // would fail.
    std::remove(path.c_str());
    OrvaLog log(path, c.logLevel);
    EXPECT_EQ(log.level(), c.expectedLevel);
    for (uint32_t level : c.written) EXPECT_GT(log.LogPrint(level, "t", "m"), 0) << level;
    for (uint32_t level : c.filtered) EXPECT_EQ(log.LogPrint(level, "t", "m"), 0) << level;
    EXPECT_EQ(log.LogSize() > 0, !c.written.empty());
  }
}

TEST_F(LogTest, NewFileIsPrivateAndNotCreatedUntilFirstLine) {
  OrvaLog log(path, 30);
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0);
  EXPECT_EQ(log.LogSize(), -ENOENT);
  log.LogPrint(1, "x", "y");
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogTest, AppendsAndKeepsMessageLineBreaks) {
  writeFile("old line\r\n");
  OrvaLog log(path, 30);
  log.LogPrint(1, "ErrorOK Told User:", "%s", "two\nlines");
  std::string text = ReadWholeFile(path);
  EXPECT_EQ(text.rfind("old line\r\n", 0), 0u);
  // The tag brings its own colon and the log adds another. The line feed inside the message stays
  // bare; just the end gets CR LF.
  EXPECT_NE(text.find("ErrorOK Told User:: two\nlines\r\n"), std::string::npos);
}

TEST_F(LogTest, UnwritableFileReturnsZero) {
  OrvaLog log(dir.file("missing-folder/log.txt"), 30);
  EXPECT_EQ(log.LogPrint(1, "x", "y"), 0);
  // Negative means the file could not be looked at, which keeps it apart from an empty file's 0.
  EXPECT_LT(log.LogSize(), 0);
}

TEST_F(LogTest, LogSizeOfEmptyFileIsZero) {
  writeFile("");
  EXPECT_EQ(OrvaLog(path, 30).LogSize(), 0);
}

TEST_F(LogTest, KeepTail) {
  struct Case {
    const char* name;
    std::string before;
    long keep;
    std::string after;
  };
  const std::string thousand(998, 'a');
  // The cut takes the last keep bytes and drops them up to and including their first line feed. In
  // the third case the last 12 of 27 bytes are "ond", CR LF, "third", CR LF, so just the third
  // line stays.
  const Case cases[] = {
      {"smaller file unchanged", thousand + "\r\n", 32768, thousand + "\r\n"},
      {"exact size drops first line", "one\r\ntwo\r\n", 10, "two\r\n"},
      {"cut inside a line starts at next line", "first line\r\nsecond\r\nthird\r\n", 12, "third\r\n"},
      {"no line feed in tail leaves empty file", "aaaa\nbbbbbbbbbb", 8, ""},
  };
  for (const Case& c : cases) {
    writeFile(c.before);
    OrvaLog log(path, 30);
    // Leaving a small file alone and emptying one both count as success.
    EXPECT_TRUE(log.LogKeepTail(c.keep)) << c.name;
    EXPECT_EQ(ReadWholeFile(path), c.after) << c.name;
  }
  std::remove(path.c_str());
  EXPECT_FALSE(OrvaLog(path, 30).LogKeepTail(10));
}

// A failed cut leaves the log whole and nothing of its own behind.
TEST_F(LogTest, KeepTailFailureKeepsTheLogWhole) {
  const std::string before = "first line\r\nsecond\r\nthird\r\n";
  writeFile(before);
  // The replacement cannot be written: the log's folder takes no new file.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  // Root would pass over the folder's permission bits and the cut would succeed.
  RunAsOrdinaryUser([&] { EXPECT_FALSE(OrvaLog(path, 30).LogKeepTail(12)); });
  std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  EXPECT_EQ(ReadWholeFile(path), before);
  // The one entry counted is the log itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no new file is left behind";

  // The log cannot be read (a folder in its place): nothing is written.
  std::remove(path.c_str());
  std::filesystem::create_directory(path);
  EXPECT_FALSE(OrvaLog(path, 30).LogKeepTail(12));
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no new file is left behind";
  std::filesystem::remove(path);
}

}  // namespace
