// A file's name without its folder, and the running program's own path, as
// each system writes paths.
#include <gtest/gtest.h>

#include "files.h"
#include "folders.h"

namespace {

#ifdef _WIN32
constexpr bool kBackslashSeparates = true;
#else
constexpr bool kBackslashSeparates = false;
#endif

// Each path has two expected names because a backslash separates folders only on Windows:
// "C:\logs\run.txt" gives "run.txt" there, while elsewhere the whole string is one name. A path
// that ends in a separator has an empty name.
TEST(FileNames, NameWithoutItsFolder) {
  struct NameCase {
    const char* path;
    const char* name;
    const char* nameOnWindows;
  };
  const NameCase cases[] = {
      {"notes.txt", "notes.txt", "notes.txt"},
      {"/home/ann/HandRead Firmware Updater.errors.txt", "HandRead Firmware Updater.errors.txt",
       "HandRead Firmware Updater.errors.txt"},
      {"folder/", "", ""},
      {"C:\\logs\\run.txt", "C:\\logs\\run.txt", "run.txt"},
      {"Z:\\tmp/mixed\\a.bin", "mixed\\a.bin", "a.bin"},
      {"notes\\", "notes\\", ""},
      {"/data/Donn\xC3\xA9" "es/\xE6\x95\xB0.txt", "\xE6\x95\xB0.txt", "\xE6\x95\xB0.txt"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), kBackslashSeparates ? c.nameOnWindows : c.name) << c.path;
  }
}

TEST(FileNames, TheProgramsOwnPath) {
  const std::string program = ProgramFile();
  ASSERT_FALSE(program.empty());
  // Searched for rather than compared whole, so an ending such as ".exe" does no harm.
  EXPECT_NE(FileNameOf(program).find("platform_file_names_test"), std::string::npos) << program;
  // FileNameOf drops the separator, so ProgramFolder has to end with it for the two to join into
  // the full path.
  EXPECT_EQ(ProgramFolder() + FileNameOf(program), program);
}

}  // namespace
