// The production record's file: appended whole under a lock by many runs and
// two programs at once, a torn last line left by a crash mended by the next
// record, a file that cannot be written found before a run, and the
// platform's digest and computer name the records carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "computer_name.h"
#include "content_digest.h"
#include "run_record_file.h"
#include "temp_dir.h"

namespace {

RunRecord numbered(int run) {
  RunRecord r;
  r.time = "2026-12-18T05:41:29Z";
  r.port = "port-" + std::to_string(run);
  r.serialNumber = "HR-" + std::to_string(run);
  // A long text: a record larger than a pipe's atomic write.
  r.message = std::string(6000, 'x') + ",\"\n" + std::to_string(run);
  r.result = run;
  return r;
}

// Appends `count` records numbered from `first` on each of `threads` threads.
void appendFromThreads(const std::string& path, int first, int threads, int count) {
  std::vector<std::thread> runs;
  for (int t = 0; t < threads; ++t) {
    runs.emplace_back([&path, first, t, count] {
      for (int i = 0; i < count; ++i) EXPECT_EQ(AppendRunRecord(path, numbered(first + t * count + i)), 0);
    });
  }
  for (std::thread& run : runs) run.join();
}

void expectEveryRecordWhole(const std::string& path, int total) {
  std::vector<RunRecord> records;
  size_t skipped = 1;
  ASSERT_EQ(ReadRunRecords(path, &records, &skipped), 0);
  EXPECT_EQ(skipped, 0u);
  std::set<int> seen;
  for (const RunRecord& r : records) {
    EXPECT_EQ(r, numbered(r.result));
    seen.insert(r.result);
  }
  EXPECT_EQ(records.size(), static_cast<size_t>(total));
  EXPECT_EQ(seen.size(), static_cast<size_t>(total));
}

TEST(RunRecordFileTest, EightRunsAtOnceAppendEveryRecordWhole) {
  TempDir dir;
  for (const char* name : {"line.csv", "line.jsonl"}) {
    const std::string path = dir.file(name);
    appendFromThreads(path, 1, 8, 20);
    expectEveryRecordWhole(path, 160);
    if (std::string(name) == "line.csv") {
      EXPECT_EQ(ReadWholeFile(path).rfind("\xEF\xBB\xBFtime,", 0), 0u);
    }
  }
}

#ifndef _WIN32
// Two programs of one computer, each with eight runs, append to one file.
TEST(RunRecordFileTest, TwoProgramsWithEightRunsEachLoseNoRecord) {
  TempDir dir;
  for (const char* name : {"line.csv", "line.jsonl"}) {
    const std::string path = dir.file(name);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      appendFromThreads(path, 1001, 8, 20);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    appendFromThreads(path, 1, 8, 20);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expectEveryRecordWhole(path, 320);
    // One head, at the start.
    const std::string content = ReadWholeFile(path);
    EXPECT_EQ(content.find("programVersion\r\n"), content.rfind("programVersion\r\n"));
  }
}
#endif

TEST(RunRecordFileTest, ATornLastLineIsSkippedAndTheNextRecordStartsOnItsOwnLine) {
  TempDir dir;
  for (const char* name : {"line.csv", "line.jsonl"}) {
    const std::string path = dir.file(name);
    ASSERT_EQ(AppendRunRecord(path, numbered(1)), 0);
    const std::string whole = RecordLine(numbered(2), RecordFormatFor(path));
    std::ofstream(path, std::ios::binary | std::ios::app) << whole.substr(0, whole.size() / 2);
    ASSERT_EQ(AppendRunRecord(path, numbered(3)), 0);
    std::vector<RunRecord> records;
    size_t skipped = 0;
    ASSERT_EQ(ReadRunRecords(path, &records, &skipped), 0);
    EXPECT_EQ(records, (std::vector<RunRecord>{numbered(1), numbered(3)})) << name;
    EXPECT_EQ(skipped, 1u);
    const std::string content = ReadWholeFile(path);
    EXPECT_NE(content.find(whole.substr(0, whole.size() / 2) + "\n" + RecordLine(numbered(3), RecordFormatFor(path))),
              std::string::npos);
  }
}

TEST(RunRecordFileTest, AFileThatCannotBeWrittenIsFoundBeforeAnyRecord) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.csv"));
  std::ofstream(dir.file("plain")) << "x";
  const struct {
    const char* name;
    std::string path;
    std::vector<int32_t> errors;  // as POSIX systems and Windows tell it
  } cases[] = {
      {"a missing folder", dir.file("missing/line.csv"), {-ENOENT}},
      {"a folder of that name", dir.file("folder.csv"), {-EISDIR, -EACCES}},
      {"a file where a folder should be", dir.file("plain/line.csv"), {-ENOTDIR, -ENOENT}},
  };
  for (const auto& c : cases) {
    const int32_t checked = CheckRecordFile(c.path);
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), checked), c.errors.end()) << c.name << ": " << checked;
    EXPECT_LT(AppendRunRecord(c.path, numbered(1)), 0) << c.name;
  }
  // A writable name is made, empty: the head comes with the first record.
  const std::string fresh = dir.file("fresh.csv");
  EXPECT_EQ(CheckRecordFile(fresh), 0);
  EXPECT_EQ(ReadWholeFile(fresh), "");
  std::vector<RunRecord> records;
  EXPECT_EQ(ReadRunRecords(dir.file("absent.csv"), &records), -ENOENT);
}

TEST(RunRecordFileTest, TheFirmwareIsNamedByItsFileAndDigest) {
  std::string hex;
  ASSERT_EQ(Sha256Digest("abc", &hex), 0);
  EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_EQ(Sha256Digest("", &hex), 0);
  EXPECT_EQ(hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  TempDir dir;
  const std::string file = dir.file("HR-1-38.txt");
  std::ofstream(file, std::ios::binary) << "abc";
  RecordedFirmware firmware;
  ASSERT_EQ(RecordedFirmwareOf(file, &firmware), 0);
  EXPECT_EQ(firmware.name, "HR-1-38.txt");
  EXPECT_EQ(firmware.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_EQ(RecordedFirmwareOf("", &firmware), 0);
  EXPECT_EQ(firmware.name, "built-in");
  EXPECT_EQ(firmware.sha256.size(), 64u);
  EXPECT_EQ(RecordedFirmwareOf(dir.file("absent.txt"), &firmware), -ENOENT);
  EXPECT_FALSE(ComputerName().empty());
}

}  // namespace
