/*
 * Checks the text helpers behind the port names a user sees, with plain strings as the only input.
 * One helper takes the number from a port name, another builds the display name from the port name
 * and its USB strings, and the rest shorten, mark and clean such text. The first two run over
 * tables, and a failing row prints its own label.
 */
#include <gtest/gtest.h>

#include "port_naming.h"

namespace {

struct NumberCase {
  const char* name;
  int32_t number;
};

TEST(PortNumberFromName, TakesTheDigitsThatEndTheName) {
  // The digits need other text before them, so "12" gives -1, as does a name that does not end in
  // digits. The number must fit an int32_t: 2147483647 is taken, while 2147483648 gives -1 instead
  // of wrapping.
  const NumberCase cases[] = {
      {"ttyUSB3", 3},     {"ttyS12", 12},    {"ttyS007", 7},  {"ttyACM0", 0},
      {"pts/17", 17},     {"ttyS2147483647", 2147483647},
      {"ttyS", -1},       {"console", -1},   {"ttyS1a", -1},  {"12", -1},
      {"", -1},           {"ttyS2147483648", -1},             {"ttyS99999999999999999999", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(PortNumberFromName(c.name), c.number) << c.name;
}

struct DisplayCase {
  const char* what;
  // False hands the function a null pointer; true with empty strings must still give the same
  // generic name.
  bool usbDevice;
  UsbPortStrings usb;
  const char* display;
};

// A cable needs three things together: product id 8414, ORVALIS_UCX in the serial number, and
// "Orvalis USB" in the maker and product read as one text. The rows that break one of them fall
// back to maker and product.
TEST(ListedPortDisplayName, NamesPortsCablesAndAdapters) {
  const DisplayCase cases[] = {
      {"no USB device", false, {}, "ttyS3 Communications Port"},
      {"USB device without strings", true, {}, "ttyS3 Communications Port"},
      {"manufacturer and product", true, {"FTDI", "FT232R USB UART", "A1", "6001"}, "ttyS3 FTDI FT232R USB UART"},
      {"product only", true, {"", "USB Serial", "", "7523"}, "ttyS3 USB Serial"},
      {"cable with tag", true, {"Orvalis", "Orvalis USB Cable", "ORVALIS_UCX[B7-2]", "8414"},
       "ttyS3 Orvalis UCX [B7-2]"},
      {"cable tag from the first bracket", true, {"", "Orvalis USB", "X[1]ORVALIS_UCX[2]", "8414"},
       "ttyS3 Orvalis UCX [1]ORVALIS_UCX[2]"},
      {"cable without tag", true, {"", "Orvalis USB Cable", "ORVALIS_UCX", "8414"}, "ttyS3 Orvalis UCX"},
      {"maker and product spell the cable", true, {"Orvalis", "USB Cable", "ORVALIS_UCX", "8414"},
       "ttyS3 Orvalis UCX"},
      {"other product id", true, {"", "Orvalis USB Cable", "ORVALIS_UCX[B7]", "8415"},
       "ttyS3 Orvalis USB Cable"},
      {"other serial number", true, {"", "Orvalis USB Cable", "FT12345", "8414"}, "ttyS3 Orvalis USB Cable"},
      {"cable serial on a foreign device", true, {"FTDI", "FT232R", "ORVALIS_UCX", "8414"}, "ttyS3 FTDI FT232R"},
      {"Digi adapter", true, {"Digi", "Digi PKG-U", "D1", "1234"}, "ttyS3 Orvalis USB Rq2"},
      {"MaxStream adapter", true, {"MaxStream", "PKG-U", "M1", "1234"}, "ttyS3 Orvalis USB Rq2"},
      {"MaxStream adapter in the product", true, {"", "MaxStream PKG-U", "", ""}, "ttyS3 Orvalis USB Rq2"},
      {"adapter words in a cable tag", true, {"", "Orvalis USB", "ORVALIS_UCX[Digi PKG-U]", "8414"},
       "ttyS3 Orvalis UCX [Digi PKG-U]"},
      {"long name cut to 64", true, {"Manufacturer Of Very Long Names", "And Even Longer Product Names For Cables", "", ""},
       "ttyS3 Manufacturer Of Very Long Names And Even Longer Product Na"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListedPortDisplayName("ttyS3", c.usbDevice ? &c.usb : nullptr), c.display) << c.what;
  }
}

TEST(AppendBusyMark, KeepsTheMarkWholeWithinSixtyFourBytes) {
  std::string shortName = "ttyS3 Communications Port";
  AppendBusyMark(&shortName);
  EXPECT_EQ(shortName, "ttyS3 Communications Port (busy)");

  std::string longName(kPortDisplayNameMax, 'x');
  AppendBusyMark(&longName);
  EXPECT_EQ(longName.size(), kPortDisplayNameMax);
  // The mark takes seven bytes, so a full name of 64 gives up its last seven and keeps 57.
  EXPECT_EQ(longName, std::string(kPortDisplayNameMax - 7, 'x') + " (busy)");
}

TEST(CutToBytes, NeverSplitsAUtf8Character) {
  // "é" is two bytes; a cut inside it drops the whole character.
  EXPECT_EQ(CutToBytes("abc\xC3\xA9", 4), "abc");
  EXPECT_EQ(CutToBytes("abc\xC3\xA9", 5), "abc\xC3\xA9");
  // The character here is three bytes long: a limit of 4 would keep two of them, so only "ab" is
  // left.
  EXPECT_EQ(CutToBytes("ab\xE2\x82\xAC", 4), "ab");
  EXPECT_EQ(CutToBytes("abcdef", 3), "abc");
}

TEST(CleanDeviceString, TurnsControlCharactersIntoBlanks) {
  EXPECT_EQ(CleanDeviceString("FT232R USB UART\n"), "FT232R USB UART");
  // The escape and the delete become blanks at the ends and are trimmed away; the carriage return
  // inside stays as one blank.
  EXPECT_EQ(CleanDeviceString("\x1b[2JEvil\rName\x7f"), "[2JEvil Name");
  EXPECT_EQ(CleanDeviceString(" \t\n"), "");
}

}  // namespace
