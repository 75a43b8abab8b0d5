// The settings file's value rule: which line a key matches, where its value
// ends, and how numbers read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings_file_values.h"

namespace {

struct TextCase {
  const char* name;
  const char* file;
  const char* key;
  // The most characters of the value to copy, not counting the terminator: a width of 8 on
  // "ABCDEFGHIJK" gives the eight letters "ABCDEFGH".
  size_t width;
  bool found;
  const char* value;
};

class TextValueTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextValueTest, ReadsTheKeysOwnLine) {
  const TextCase& c = GetParam();
  char dest[64];
  // Filling the buffer first makes an untouched one fail. The cases that find nothing still expect
  // "", so ReadTextValue has to write a terminator even when it returns false.
  std::memset(dest, 'x', sizeof dest);
  EXPECT_EQ(ReadTextValue(c.file, c.key, dest, c.width), c.found) << c.name;
  EXPECT_STREQ(dest, c.value) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextValueTest,
    ::testing::Values(
        TextCase{"PlainLine", "type=\"HR\"\r\nsn=\"HR1-7\"\r\n", "sn", 15, true, "HR1-7"},
        TextCase{"FirstLineOfTheFile", "sn=\"A1\"\r\n", "sn", 15, true, "A1"},
        TextCase{"ANameHoldingTheKeysText", "name=\"sn=\\\"X\"\r\nsn=\"REAL\"\r\n", "sn", 15, true, "REAL"},
        TextCase{"AKeyThatEndsAnotherKey", "adcsn=\"NO\"\r\nsn=\"YES\"\r\n", "sn", 15, true, "YES"},
        TextCase{"ACalibrationHoldingCal01", "cal00=\"cal01=\\\"9\"\r\ncal01=\"1 2\"\r\n", "cal01", 128, true,
                 "1 2"},
        TextCase{"TheKeyAsAPrefixOfALongerKey", "snx=\"1\"\r\n", "sn", 15, false, ""},
        TextCase{"LFLineEnds", "a=\"1\"\nsn=\"LF\"\n", "sn", 15, true, "LF"},
        TextCase{"EmptyValueIsNotFound", "sn=\"\"\r\n", "sn", 15, false, ""},
        TextCase{"CutToTheWidth", "name=\"ABCDEFGHIJK\"\r\n", "name", 8, true, "ABCDEFGH"},
        TextCase{"MissingClosingQuoteEndsAtTheLineEnd", "sn=\"OPEN\r\nname=\"N\"\r\n", "sn", 15, true,
                 "OPEN"},
        TextCase{"TruncatedAfterTheQuote", "sn=\"TRU", "sn", 15, true, "TRU"},
        TextCase{"NoQuoteAfterTheKey", "sn=", "sn", 15, false, ""},
        TextCase{"KeyMissing", "name=\"N\"\r\n", "sn", 15, false, ""},
        TextCase{"OldQuotedPortKeys", "Port number=\"2\" value=\"17\"\r\n", "Port number=\"2\"", 15, true,
                 "17"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(NumberValueTest, ReadsDecimalFromTheValuesStart) {
  struct Case {
    const char* file;
    // True as soon as the key has its own line, whatever the value holds. contr="" and contr="abc"
    // are found and read as 0, while ReadTextValue reports an empty value as not found.
    bool found;
    int32_t value;
  } cases[] = {
      {"contr=\"7\"\r\n", true, 7},
      {"contr=\"-12 dB\"\r\n", true, -12},
      {"contr=\" 5\"\r\n", true, 5},
      {"contr=\"\"\r\n", true, 0},
      {"contr=\"abc\"\r\n", true, 0},
      {"contr=\"99999999999999999999\"\r\n", true, INT32_MAX},
      {"contr=\"-99999999999999999999\"\r\n", true, INT32_MIN},
      {"contr=\"\"\r\n5\r\n", true, 0},  // never reads past the value
      {"xcontr=\"5\"\r\n", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 42, so the 0 expected for a missing key has to be written by the call.
    int32_t value = 42;
    EXPECT_EQ(ReadNumberValue(c.file, "contr", &value), c.found) << c.file;
    EXPECT_EQ(value, c.value) << c.file;
  }
}

TEST(RealValueTest, ReadsSignedDecimals) {
  double value = 1;
  EXPECT_TRUE(ReadRealValue("lat=\"-33.86785\"\r\n", "lat", &value));
  EXPECT_DOUBLE_EQ(value, -33.86785);
  // A value that is no usable number reads as 0 and still counts as found. The variable holds
  // -33.86785 at this point, so the 0 must be written.
  EXPECT_TRUE(ReadRealValue("lat=\"nan\"\r\n", "lat", &value));
  EXPECT_EQ(value, 0);
  // 1e999 is beyond the range of a double and becomes 0, where a whole number out of range is held
  // at INT32_MAX or INT32_MIN.
  EXPECT_TRUE(ReadRealValue("lat=\"1e999\"\r\n", "lat", &value));
  EXPECT_EQ(value, 0);
}

TEST(TypeLineTest, MatchesTheWholeCode) {
  EXPECT_TRUE(HasTypeLine("\r\ntype=\"HR\"\r\n", "HR"));
  // HRX begins with HR, so the closing quote has to take part in the comparison. The next check
  // has the type text inside another key's value, where it must not match either.
  EXPECT_FALSE(HasTypeLine("type=\"HRX\"\r\n", "HR"));
  EXPECT_FALSE(HasTypeLine("name=\"type=\\\"HR\"\r\n", "HR"));
  EXPECT_TRUE(HasTypeLine("type=\"Digital Sensor\"\r\n", "Digital Sensor"));
}

}  // namespace
