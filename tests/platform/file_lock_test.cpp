// The lock a run holds on a file: one holder at a time, in one process as
// between processes, and freed by the system when its holder is killed.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "file_lock.h"
#include "temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

#include "folders.h"
#else
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

TEST(FileLock, OneHolderAtATimeWithinOneProcess) {
  TempDir dir;
  const std::string path = dir.file("port.lock");
  std::unique_ptr<HeldFileLock> first, second;
  ASSERT_EQ(TakeFileLock(path, &first), 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TakeFileLock(path, &second), 0);
  EXPECT_EQ(second, nullptr);
  // Another file is another lock.
  std::unique_ptr<HeldFileLock> other;
  EXPECT_EQ(TakeFileLock(dir.file("other.lock"), &other), 1);

  first.reset();
  EXPECT_EQ(TakeFileLock(path, &second), 1);
  EXPECT_EQ(TakeFileLock(path, &first), 0);
}

TEST(FileLock, MadeWhenMissingAndAnExistingFileKeepsItsContent) {
  TempDir dir;
  const std::string made = dir.file("made.lock");
  const std::string kept = dir.file("kept.lock");
  std::ofstream(kept, std::ios::binary) << "earlier content";
  {
    std::unique_ptr<HeldFileLock> a, b;
    ASSERT_EQ(TakeFileLock(made, &a), 1);
    ASSERT_EQ(TakeFileLock(kept, &b), 1);
    EXPECT_TRUE(fs::is_regular_file(made));
#ifndef _WIN32
    struct stat status {};
    ASSERT_EQ(stat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
#endif
  }
  EXPECT_EQ(ReadWholeFile(kept), "earlier content");
  EXPECT_EQ(fs::file_size(made), 0u);
}

TEST(FileLock, AFileThatCannotBeOpenedIsASystemError) {
  TempDir dir;
  fs::create_directory(dir.file("folder"));
  for (const std::string& path : {dir.file("no such folder/port.lock"), dir.file("folder")}) {
    std::unique_ptr<HeldFileLock> lock;
    EXPECT_LT(TakeFileLock(path, &lock), 0) << path;
    EXPECT_EQ(lock, nullptr) << path;
  }
}

// Another process that holds the lock until the test kills it.
class HolderProcess {
 public:
  explicit HolderProcess(const std::string& path);
  ~HolderProcess() { Kill(); }
  // Waits until the holder has the lock (at most 20 s).
  bool WaitUntilHeld();
  // Ends it the hard way (SIGKILL; TerminateProcess) and waits for its end.
  void Kill();

 private:
  std::string heldMark_;
#ifdef _WIN32
  PROCESS_INFORMATION process_{};
#else
  pid_t pid_ = -1;
#endif
};

bool HolderProcess::WaitUntilHeld() {
  for (int i = 0; i < 2000; ++i) {
    if (fs::exists(heldMark_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

#ifdef _WIN32
constexpr const char* kHolderVariable = "ORVA_TEST_LOCK_HOLDER";

// The suite's own program, running only the holder's case below.
HolderProcess::HolderProcess(const std::string& path) : heldMark_(path + ".held") {
  _putenv_s(kHolderVariable, path.c_str());
  std::wstring command = L"\"" + fs::u8path(ProgramFile()).wstring() + L"\" --gtest_filter=FileLockHolder.*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
    process_ = PROCESS_INFORMATION{};
  _putenv_s(kHolderVariable, "");
}

void HolderProcess::Kill() {
  if (!process_.hProcess) return;
  TerminateProcess(process_.hProcess, 9);
  WaitForSingleObject(process_.hProcess, INFINITE);
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
  process_ = PROCESS_INFORMATION{};
}

// The holder's side, run by HolderProcess in a program of its own: takes
// the lock, marks that it holds it and waits to be killed.
TEST(FileLockHolder, HoldsTheLockUntilKilled) {
  const char* path = std::getenv(kHolderVariable);
  if (!path || !*path) GTEST_SKIP() << "the holder's side of KilledHolderFreesTheLock";
  std::unique_ptr<HeldFileLock> lock;
  ASSERT_EQ(TakeFileLock(path, &lock), 1);
  std::ofstream(std::string(path) + ".held") << "held";
  Sleep(60000);
}
#else
HolderProcess::HolderProcess(const std::string& path) : heldMark_(path + ".held") {
  pid_ = fork();
  if (pid_ != 0) return;
  std::unique_ptr<HeldFileLock> lock;
  if (TakeFileLock(path, &lock) != 1) _exit(1);
  std::ofstream(heldMark_) << "held";
  for (;;) pause();
}

void HolderProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}
#endif

TEST(FileLock, AHolderInAnotherProcessKilledFreesTheLock) {
  TempDir dir;
  const std::string path = dir.file("port.lock");
  HolderProcess holder(path);
  ASSERT_TRUE(holder.WaitUntilHeld());
  std::unique_ptr<HeldFileLock> lock;
  EXPECT_EQ(TakeFileLock(path, &lock), 0);
  holder.Kill();
  EXPECT_EQ(TakeFileLock(path, &lock), 1);
}

}  // namespace
