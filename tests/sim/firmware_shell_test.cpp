// The HandRead firmware's command interface, line by line.
#include <gtest/gtest.h>

#include <memory>

#include "firmware_image.h"
#include "firmware_shell.h"
#include "flash_model.h"
#include "instrument_profile.h"
#include "instrument_types.h"
#include "shell_on_flash.h"

namespace {

// Each test gets its own fixture, so settings, login state and flash contents do not carry over
// from one test to the next. The members depend on their declaration order: options_ and flash_
// must exist before shell_ is built from them.
class FirmwareShellTest : public ::testing::Test {
 protected:
  FirmwareShellTest() { flash_.Program(MakeSyntheticImage(0x1100, "HR 1.37")); }

  std::string Run(const std::string& line, uint64_t nowMs = 0) { return shell_.Execute(line, nowMs).answer; }

  SimOptions options_;
  FlashModel flash_{InstrumentTypeRow(kTypeHR)};
  FirmwareShell shell_{*FindProfile(kTypeHR), options_, flash_};
};

TEST_F(FirmwareShellTest, AnswersAndRefusals) {
  struct Case {
    const char* line;
    const char* answer;
  };
  // The rows share one shell and run in order, the reads before the writes. Entries 0 to 2 of the
  // -cal list are stored, so reading 3 fails, and so does writing 4, which would leave a gap. An
  // option the instrument does not have answers Unsupported, a bad value or argument ERROR.
  const Case cases[] = {
      {"", "\r>"},
      {"get -ver", "\rHR 1.37\r>"},
      {"get -sn", "\rHR1-04417\r>"},
      {"get -i", "\rFIELD07\r>"},
      {"get -cal 2", "\r2 0.9977 0.0005\r>"},
      {"get -cal 3", "\rERROR\r>"},  // past the last entry stored
      {"get -cal", "\rERROR\r>"},
      {"get -cal x", "\rERROR\r>"},
      {"get -sn 1", "\rERROR\r>"},
      {"get -lang", "\rUnsupported\r>"},  // not a HandRead setting
      {"set -lang 2", "\rUnsupported\r>"},
      {"set -i TWO WORDS", "\rERROR\r>"},
      {"set -i NINECHARS", "\rERROR\r>"},
      {"set -sn", "\rERROR\r>"},
      {"set -contr many", "\rERROR\r>"},
      {"set -cal 4 text", "\rERROR\r>"},  // entry 3 would be missing
      {"set -baud -1", "\rERROR\r>"},
      {"set -sec soon", "\rERROR\r>"},
      {"post -full", "\rUnsupported\r>"},
      {"login", "\rERROR\r>"},
      {"login *1234", "\rERROR\r>"},
      {"boot", "\rERROR\r>"},
      {"boot obsl", "\rERROR\r>"},  // the guard word is exact
      {"show", "\rERROR\r>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.answer) << c.line;
  EXPECT_FALSE(shell_.loggedIn());
}

TEST_F(FirmwareShellTest, SettingsAreWrittenAndReadBack) {
  EXPECT_EQ(Run("set -i NEWNAME"), "\rOK\r>");
  // A number is stored by value: the plus sign is gone when it is read back as 9.
  EXPECT_EQ(Run("set -contr +9"), "\rOK\r>");
  EXPECT_EQ(Run("set -units deg C"), "\rOK\r>");
  // The first 1 picks the entry and the rest is its text, so the entry reads back with its own
  // number in front.
  EXPECT_EQ(Run("set -cal 1 1 1.5 -0.25"), "\rOK\r>");
  EXPECT_EQ(Run("set -cal 3 3 1.0 0"), "\rOK\r>");  // appended
  EXPECT_EQ(Run("get -i"), "\rNEWNAME\r>");
  EXPECT_EQ(Run("get -contr"), "\r9\r>");
  EXPECT_EQ(Run("get -units"), "\rdeg C\r>");
  EXPECT_EQ(Run("get -cal 1"), "\r1 1.5 -0.25\r>");
  EXPECT_EQ(Run("get -cal 3"), "\r3 1.0 0\r>");
  EXPECT_EQ(Run("get -cal 4"), "\rERROR\r>");
  // After the erase a text is empty, -contr falls to 5 and the -cal list has no entries. Writing
  // entry 1 then fails, since a list grows by its next free number, here 0.
  shell_.ResetSettings();
  EXPECT_EQ(Run("get -i"), "\r\r>");
  EXPECT_EQ(Run("get -contr"), "\r5\r>");
  EXPECT_EQ(Run("get -cal 0"), "\rERROR\r>") << "the erased list is empty";
  EXPECT_EQ(Run("set -cal 1 1 1.5 -0.25"), "\rERROR\r>");
  EXPECT_EQ(Run("set -cal 0 0 1.5 -0.25"), "\rOK\r>");
}

TEST_F(FirmwareShellTest, ActionsForTheInstrument) {
  const FirmwareReply baud = shell_.Execute("set -baud 4", 0);
  EXPECT_EQ(baud.answer, "\rOK\r>");
  EXPECT_EQ(baud.action, FirmwareReply::Action::ChangeBaud);
  EXPECT_EQ(baud.baud, 115200u);
  const FirmwareReply boot = shell_.Execute("boot OBSL", 0);
  // No prompt follows, unlike after the baud change, because the loader takes over the line.
  EXPECT_EQ(boot.answer, "\rOK\r");
  EXPECT_EQ(boot.action, FirmwareReply::Action::StartLoader);
}

TEST_F(FirmwareShellTest, LoginClockDataEraseAndSelfCheck) {
  EXPECT_EQ(Run("login *7392"), "\rOK\r>");
  EXPECT_TRUE(shell_.loggedIn());
  EXPECT_EQ(Run("logout"), "\rOK\r>");
  EXPECT_FALSE(shell_.loggedIn());
  EXPECT_EQ(Run("login 7392"), "\rOK\r>");

  EXPECT_EQ(Run("set -sec 700000000", 1000), "\rOK\r>");
  // Set at 1000 ms and read at 4500 ms: 3.5 seconds have passed, of which the 3 whole ones are
  // added.
  EXPECT_EQ(Run("get -sec", 4500), "\r700000003\r>");

  EXPECT_EQ(Run("yes"), "\rOK\r>");
  EXPECT_EQ(shell_.dataErases(), 1u);

  EXPECT_EQ(Run("post"), "\rCode Good!\r>");
  flash_.Erase(0x1100);  // the marker goes with the first segment
  // The vectors outlive the segment erase, so the missing marker alone makes the check fail.
  EXPECT_EQ(Run("post -init"), "\rCode Corrupt!\r>");
}

// Hiding goes by the command word, not by what the argument looks like: the same digits stay
// readable behind "set -sn". A command without an argument has nothing to hide.
TEST(FirmwareShellTranscriptTest, HidesSecrets) {
  EXPECT_EQ(FirmwareShell::TranscriptText("login *7392"), "login ****");
  EXPECT_EQ(FirmwareShell::TranscriptText("boot OBSL"), "boot ****");
  EXPECT_EQ(FirmwareShell::TranscriptText("login"), "login");
  EXPECT_EQ(FirmwareShell::TranscriptText("set -sn 7392"), "set -sn 7392");
}

}  // namespace

namespace {

using LoggerShell = ShellOnFlash;

TEST(LoggerShellTest, Tl30RadioAndTrait) {
  struct Case {
    bool noRadio;
    const char* line;
    const char* answer;
  };
  // The trait goes from 254 to 255 without a radio, so bit 0 is set when none is there. The radio
  // options then answer No Radio, while -site is unaffected.
  const Case cases[] = {
      {false, "get -ver", "\rTL30 2.05\r>"},
      {false, "get -trait", "\r254\r>"},
      {false, "get -rch", "\r3\r>"},
      {false, "get -rsch", "\r1F\r>"},
      {false, "get -rver", "\r1A2B\r>"},
      {false, "set -rch 5", "\rOK\r>"},
      {true, "get -trait", "\r255\r>"},
      {true, "get -rver", "\rNo Radio\r>"},
      {true, "get -rch", "\rNo Radio\r>"},
      {true, "set -rsch 2", "\rNo Radio\r>"},
      {true, "get -site", "\rNorth field\r>"},
  };
  for (const Case& c : cases) {
    SimOptions options;
    options.faults.noRadio = c.noRadio;
    // A new logger for each row keeps "set -rch 5" out of the later rows. The fault has to be in
    // the options before this point.
    LoggerShell logger(kTypeTL30, "2.05", options);
    EXPECT_EQ(logger.Run(c.line), c.answer) << c.line << (c.noRadio ? " (no radio)" : "");
  }
}

TEST(LoggerShellTest, OldTl3Firmware) {
  SimOptions options;
  options.oldFirmware = true;
  LoggerShell logger(kTypeTL3, "1.12", options);
  EXPECT_EQ(logger.Run("get -ver"), "\rERROR\r>");
  EXPECT_EQ(logger.Run("set -baud 2"), "\rERROR\r>");
  EXPECT_EQ(logger.Run("set -w 600"), "\r>");  // taken, confirmed by the prompt alone
  // Restart adds one to Resets and keeps the wake time of 600.
  logger.shell->Restart();
  EXPECT_EQ(logger.Run("show"), "\rID: LOGGER3 Version: 1.12 Radio: 1 Wake: 600 Resets: 1\r>");

  LoggerShell newer(kTypeTL3, "1.20");
  EXPECT_EQ(newer.Run("get -ver"), "\rTL3 1.20\r>");
  EXPECT_EQ(newer.Run("show"), "\rERROR\r>");
}

}  // namespace
