// The settings file's value rule: which line a key matches, where its value
// ends, and how numbers read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings_file_values.h"

namespace {

struct TextCase {
  const char* what;
  const char* file;
  const char* key;
  size_t width;
  bool found;
  const char* value;
};

class TextValueTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextValueTest, ReadsTheKeysOwnLine) {
  const TextCase& c = GetParam();
  char dest[64];
  std::memset(dest, 'x', sizeof dest);
  EXPECT_EQ(ReadTextValue(c.file, c.key, dest, c.width), c.found) << c.what;
  EXPECT_STREQ(dest, c.value) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextValueTest,
    ::testing::Values(
        TextCase{"plain line", "type=\"HR\"\r\nsn=\"HR1-7\"\r\n", "sn", 15, true, "HR1-7"},
        TextCase{"first line of the file", "sn=\"A1\"\r\n", "sn", 15, true, "A1"},
        TextCase{"a name holding the key's text", "name=\"sn=\\\"X\"\r\nsn=\"REAL\"\r\n", "sn", 15, true, "REAL"},
        TextCase{"a key that ends another key", "adcsn=\"NO\"\r\nsn=\"YES\"\r\n", "sn", 15, true, "YES"},
        TextCase{"a calibration holding cal01", "cal00=\"cal01=\\\"9\"\r\ncal01=\"1 2\"\r\n", "cal01", 128, true,
                 "1 2"},
        TextCase{"the key as a prefix of a longer key", "snx=\"1\"\r\n", "sn", 15, false, ""},
        TextCase{"LF line ends", "a=\"1\"\nsn=\"LF\"\n", "sn", 15, true, "LF"},
        TextCase{"empty value is not found", "sn=\"\"\r\n", "sn", 15, false, ""},
        TextCase{"cut to the width", "name=\"ABCDEFGHIJK\"\r\n", "name", 8, true, "ABCDEFGH"},
        TextCase{"missing closing quote ends at the line end", "sn=\"OPEN\r\nname=\"N\"\r\n", "sn", 15, true,
                 "OPEN"},
        TextCase{"truncated after the quote", "sn=\"TRU", "sn", 15, true, "TRU"},
        TextCase{"no quote after the key", "sn=", "sn", 15, false, ""},
        TextCase{"key missing", "name=\"N\"\r\n", "sn", 15, false, ""},
        TextCase{"old quoted port keys", "Port number=\"2\" value=\"17\"\r\n", "Port number=\"2\"", 15, true,
                 "17"}));

TEST(NumberValueTest, ReadsDecimalFromTheValuesStart) {
  struct Case {
    const char* file;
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
    int32_t value = 42;
    EXPECT_EQ(ReadNumberValue(c.file, "contr", &value), c.found) << c.file;
    EXPECT_EQ(value, c.value) << c.file;
  }
}

TEST(RealValueTest, ReadsSignedDecimals) {
  double value = 1;
  EXPECT_TRUE(ReadRealValue("lat=\"-33.86785\"\r\n", "lat", &value));
  EXPECT_DOUBLE_EQ(value, -33.86785);
  EXPECT_TRUE(ReadRealValue("lat=\"nan\"\r\n", "lat", &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(ReadRealValue("lat=\"1e999\"\r\n", "lat", &value));
  EXPECT_EQ(value, 0);
}

TEST(TypeLineTest, MatchesTheWholeCode) {
  EXPECT_TRUE(HasTypeLine("\r\ntype=\"HR\"\r\n", "HR"));
  EXPECT_FALSE(HasTypeLine("type=\"HRX\"\r\n", "HR"));
  EXPECT_FALSE(HasTypeLine("name=\"type=\\\"HR\"\r\n", "HR"));
  EXPECT_TRUE(HasTypeLine("type=\"Digital Sensor\"\r\n", "Digital Sensor"));
}

}  // namespace
