// The data loggers' firmware command interfaces, line by line: the settings
// each kind has (by firmware version), the trait, the clock in date-and-time
// form, the data erase, and the old Tl3 firmware.
#include <gtest/gtest.h>

#include <string>

#include "shell_on_flash.h"

namespace {

using Logger = ShellOnFlash;

const std::string kOk = "\rOK\r>";
const std::string kUnsupported = "\rUnsupported\r>";
const std::string kError = "\rERROR\r>";

TEST(LoggerShellTest, EachKindHasTheSettingsOfItsFirmware) {
  struct Case {
    int type;
    const char* version;
    const char* line;
    std::string answer;
  };
  // Several rows come in pairs on both sides of a version where a setting appears, such as -data
  // at 1.08 and 1.09 or -build at 2.03 and 2.04. A setting the firmware lacks answers Unsupported,
  // not ERROR.
  const Case cases[] = {
      {kTypeTL30, "2.05", "get -ver", "\rTL30 2.05\r>"},
      {kTypeTL30, "2.05", "get -lat", "\r-33.50000\r>"},
      {kTypeTL30, "2.05", "get -authkey", "\r0123456789abcdef0123456789abcdef\r>"},
      {kTypeTL30, "2.05", "get -trait", "\r254\r>"},
      {kTypeTL30, "2.05", "get -rsch", "\r1F\r>"},
      {kTypeTL30, "2.05", "get -adc30", "\r10 20 30 40 50 60 70 80 90 100 38\r>"},
      {kTypeTL30, "2.05", "get -sec", kUnsupported},  // its clock is in date-and-time form
      {kTypeTL30, "2.01", "get -lat", kUnsupported},  // location from 2.02 on
      {kTypeTL30, "2.01", "get -site", "\rNorth field\r>"},
      {kTypeTL30, "1.99", "get -site", kUnsupported},  // extended settings from 2.00 on
      {kTypeTL30, "1.18", "get -host", kUnsupported},
      {kTypeTL30, "1.18", "get -ipport", "\r4001\r>"},
      {kTypeTL30, "1.07", "get -trait", kUnsupported},
      {kTypeNX7, "1.00", "get -r", "\r16\r>"},
      {kTypeNX7, "1.00", "get -build", kUnsupported},
      {kTypeNX7, "1.00", "get -apn", kUnsupported},
      {kTypeQLG, "1.00", "get -rch", kUnsupported},
      {kTypeQLG, "1.00", "get -depth", "\r10 20 30 255 255\r>"},
      {kTypeRB, "1.09", "get -data", "\r0\r>"},
      {kTypeRB, "1.08", "get -data", kUnsupported},
      {kTypeRB, "1.09", "get -w", kUnsupported},
      {kTypeRB, "1.09", "get -t", kUnsupported},  // no clock
      {kTypeTL3B, "2.04", "get -build", "\rB204\r>"},
      {kTypeTL3B, "2.03", "get -build", kUnsupported},
      {kTypeTL3B, "2.04", "get -ports", "\r1 0 0 0 0\r>"},
      {kTypeTL3B, "2.04", "get -site", kUnsupported},
  };
  for (const Case& c : cases) {
    // A new logger for each row, as the version is given when it is built.
    Logger logger(c.type, c.version);
    EXPECT_EQ(logger.Run(c.line), c.answer) << InstrumentTypeCode(c.type) << " " << c.version << ": " << c.line;
  }
}

TEST(LoggerShellTest, SettingsAreKeptUntilTheInformationFlashIsErased) {
  Logger tl30(kTypeTL30, "2.05");
  EXPECT_EQ(tl30.Run("set -site South field"), kOk);
  EXPECT_EQ(tl30.Run("set -tz -20"), kOk);
  EXPECT_EQ(tl30.Run("set -lat "), kOk);  // no location
  EXPECT_EQ(tl30.Run("set -tz east"), kError);
  // An empty value is refused here, though -lat takes one just above.
  EXPECT_EQ(tl30.Run("set -site "), kError);
  EXPECT_EQ(tl30.Run("set -devid NINECHARS"), kError);
  EXPECT_EQ(tl30.Run("get -site"), "\rSouth field\r>");
  EXPECT_EQ(tl30.Run("get -tz"), "\r-20\r>");
  EXPECT_EQ(tl30.Run("get -lat"), "\r\r>");
  tl30.shell->ResetSettings();
  EXPECT_EQ(tl30.Run("get -site"), "\r\r>");
  // An erased byte reads 255, while a text comes back empty and -tz as 0.
  EXPECT_EQ(tl30.Run("get -depth"), "\r255 255 255 255 255\r>");
  EXPECT_EQ(tl30.Run("get -tz"), "\r0\r>");
}

TEST(LoggerShellTest, ClockInDateAndTimeForm) {
  Logger tl30(kTypeTL30, "2.05");
  EXPECT_EQ(tl30.Run("set -t 5:6:7", 1000), kOk);
  EXPECT_EQ(tl30.Run("set -d 2012-3-4", 1000), kOk);
  // Time and date are set at 1000 ms, and setting the date leaves the time as it was. At 3500 ms,
  // 2.5 seconds on, 5:06:07 has moved by two whole seconds. Minutes and seconds get two digits;
  // the hour, month and day do not.
  EXPECT_EQ(tl30.Run("get -t", 3500), "\rDate\\Time: 2012-3-4 5:06:09\r>");
  // 2013 is no leap year, hours end at 23, and a time needs its seconds.
  EXPECT_EQ(tl30.Run("set -d 2013-2-29"), kError);
  EXPECT_EQ(tl30.Run("set -t 24:00:00"), kError);
  EXPECT_EQ(tl30.Run("set -t 5:6"), kError);
  EXPECT_EQ(tl30.Run("set -sec 400000000"), kUnsupported);

  // This kind keeps its clock in seconds, so the date and time options are missing.
  Logger hr(kTypeHR, "1.37");
  EXPECT_EQ(hr.Run("get -t"), kUnsupported);
  EXPECT_EQ(hr.Run("set -d 2012-3-4"), kUnsupported);
}

TEST(LoggerShellTest, DataEraseAndItsFault) {
  Logger tl30(kTypeTL30, "2.05");
  EXPECT_EQ(tl30.Run("yes"), kOk);
  EXPECT_EQ(tl30.shell->dataErases(), 1u);

  SimOptions broken;
  broken.faults.dataFlashFail = true;
  Logger failing(kTypeTL30, "2.05", broken);
  EXPECT_EQ(failing.Run("yes"), "\rDataFlash FAIL\r>");
  EXPECT_EQ(failing.shell->dataErases(), 0u);
}

TEST(LoggerShellTest, CellularModemInTheTrait) {
  struct Case {
    bool noRadio;
    bool cellular;
    const char* answer;
  };
  // The trait starts from 255 and loses bits: 1 when a radio is fitted, 8 when the modem is
  // cellular. Both together give 255 - 1 - 8 = 246, the modem alone 247, neither 255.
  for (const Case& c : {Case{false, true, "\r246\r>"}, Case{true, true, "\r247\r>"}, Case{true, false, "\r255\r>"}}) {
    SimOptions options;
    options.faults.noRadio = c.noRadio;
    options.faults.cellular = c.cellular;
    Logger tl30(kTypeTL30, "2.05", options);
    EXPECT_EQ(tl30.Run("get -trait"), c.answer);
  }
}

TEST(LoggerShellTest, OldTl3Firmware) {
  SimOptions old;
  old.oldFirmware = true;
  // The oldFirmware option picks the old command set, not the version: 1.65 here is above the 1.20
  // that answers the newer commands without it.
  Logger tl3(kTypeTL3, "1.65", old);
  EXPECT_EQ(tl3.Run("get -ver"), kError);
  EXPECT_EQ(tl3.Run("show"), "\rID: LOGGER3 Version: 1.65 Radio: 1 Wake: 900 Resets: 0\r>");
  // The old commands confirm a write by the prompt alone, so the values are checked through show,
  // hertz and time.
  EXPECT_EQ(tl3.Run("set -w 30"), "\r>");
  EXPECT_EQ(tl3.Run("set -i FIELD3"), "\r>");
  EXPECT_EQ(tl3.Run("set -p 400"), "\r>");
  EXPECT_EQ(tl3.Run("hertz"), "\r400\r>");
  EXPECT_EQ(tl3.Run("show"), "\rID: FIELD3 Version: 1.65 Radio: 1 Wake: 30 Resets: 0\r>");
  EXPECT_EQ(tl3.Run("set -t 5:6:7", 0), "\r>");
  EXPECT_EQ(tl3.Run("set -d 2012-3-4", 0), "\r>");
  EXPECT_EQ(tl3.Run("time", 0), "\rDate\\Time: 2012-3-4 5:06:07\r>");
  EXPECT_EQ(tl3.Run("yes"), "\rData erased OK!\r>");
}

TEST(LoggerShellTest, SecretSettingsStayOutOfTheTranscript) {
  // The option name decides what is hidden, and it stays readable itself; the value behind it does
  // not.
  EXPECT_EQ(FirmwareShell::TranscriptText("set -passwd s3cret"), "set -passwd ****");
  EXPECT_EQ(FirmwareShell::TranscriptText("set -authkey 0123"), "set -authkey ****");
  EXPECT_EQ(FirmwareShell::TranscriptText("set -apn internet"), "set -apn internet");
  Logger tl30(kTypeTL30, "2.05");
  // The answer alone does not tell that it is secret, so the line that asked for it is passed too.
  // A hidden answer loses its carriage returns and prompt as well.
  EXPECT_EQ(tl30.shell->TranscriptAnswer("get -passwd", "\rs3cret\r>"), "****");
  EXPECT_EQ(tl30.shell->TranscriptAnswer("get -teakey", "\r0123\r>"), "****");
  EXPECT_EQ(tl30.shell->TranscriptAnswer("get -apn", "\rinternet\r>"), "\rinternet\r>");
}

}  // namespace
