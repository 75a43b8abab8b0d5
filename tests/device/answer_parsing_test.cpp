/*
 * Checks the scanners that turn an instrument's answer into versions, numbers, words and labelled
 * fields. They work on C strings and write to the caller's buffers or structures, so no port or
 * channel is needed. Incomplete input shows in a count, a flag or a false return, and numbers too
 * large for their type are held at its limit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "answer_parsing.h"

namespace {

TEST(AnswerParsingTest, VersionLines) {
  struct Case {
    const char* text;
    int values;
    int32_t version;
    const char* word;
  };
  // `values` counts the word, the major number and up to two minor digits. "QLG 3.1" has three,
  // and its single digit means tenths: 3 * 100 + 10 = 310. With a minus sign, -100 + 5 gives -95.
  // Fewer than three values leave the version at 0.
  const Case cases[] = {
      {"HR 1.38", 4, 138, "HR"},
      {"TL30   2.05 extra", 4, 205, "TL30"},
      {"QLG 3.1", 3, 310, "QLG"},
      {"QLG 3.", 2, 0, "QLG"},
      {"HR1.38", 1, 0, "HR1.38"},
      {"HR -1.05", 4, -95, "HR"},
      {"HR 99999999999.99", 4, INT32_MAX, "HR"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ 1.05", 1, 0, "ABCDEFGHIJKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQRST5.05", 4, 505, "ABCDEFGHIJKLMNOPQRST"},  // a word stops at 20 characters
      {"", 0, 0, ""},
      {"   ", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VersionLine line;
    ScanVersionLine(c.text, &line);
    EXPECT_EQ(line.values, c.values);
    EXPECT_EQ(line.version, c.version);
    EXPECT_STREQ(line.word, c.word);
  }
}

TEST(AnswerParsingTest, NumbersSaturate) {
  struct Case {
    const char* text;
    bool found;
    int32_t value;
  };
  const Case cases[] = {
      {" 42x", true, 42},          {"-7", true, -7},           {"+", false, 0},
      {"99999999999", true, INT32_MAX}, {"-99999999999", true, INT32_MIN}, {"x1", false, 0},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    int32_t value = 0;
    EXPECT_EQ(ScanDecimal(&p, &value), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  const char* p = "0x1F";
  uint32_t hex = 0;
  EXPECT_TRUE(ScanHex(&p, &hex));
  EXPECT_EQ(hex, 0x1Fu);
  p = "FFFFFFFFFFFF";
  EXPECT_TRUE(ScanHex(&p, &hex));
  EXPECT_EQ(hex, UINT32_MAX);
  p = "0x";
  EXPECT_TRUE(ScanHex(&p, &hex));  // the "0" alone
  EXPECT_EQ(hex, 0u);
}

TEST(AnswerParsingTest, CopiesStopAtTheirLimit) {
  // Eight characters and the terminator; the '#' filling exposes a terminator that wasn't written.
  char dest[9];
  std::memset(dest, '#', sizeof dest);
  EXPECT_EQ(CopyUntilCr(dest, 8, "ABCDEFGHIJK\r"), 8u);
  EXPECT_STREQ(dest, "ABCDEFGH");
  EXPECT_EQ(CopyUntilCr(dest, 8, "AB\rCD"), 2u);
  EXPECT_STREQ(dest, "AB");
  EXPECT_EQ(CopyWord(dest, 8, "\r\n  NAME1 rest"), 5u);
  EXPECT_STREQ(dest, "NAME1");
}

TEST(AnswerParsingTest, RadioValueNeverStartsPastTheEnd) {
  const char* answer = "OK";
  EXPECT_EQ(RadioValueStart(answer), answer + 2);
  const char* full = "\rOK\r3\r>";
  EXPECT_STREQ(RadioValueStart(full), "3\r>");
  const char* none = "12";
  EXPECT_EQ(RadioValueStart(none), none);
  EXPECT_TRUE(IsHexDigits("1a2B", 4));
  // The length must match exactly, neither longer nor shorter.
  EXPECT_FALSE(IsHexDigits("1a2B3", 4));
  EXPECT_FALSE(IsHexDigits("1a2", 4));
}

TEST(AnswerParsingTest, ShowLabels) {
  ShowAnswer show;
  ScanShowAnswer("\rID: NAME1234567 Version: 1.23 Radio: 1 Wake: 900 Resets: 12\r>", &show);
  EXPECT_TRUE(show.hasId);
  EXPECT_STREQ(show.name, "NAME1234");
  EXPECT_EQ(show.versionValues, 3);
  EXPECT_EQ(show.version, 123);
  EXPECT_EQ(show.radioMode, 1);
  EXPECT_EQ(show.wakeInterval, 900);
  EXPECT_EQ(show.resets, 12);

  // The same structure is used again, so hasId turning false proves that each scan first clears
  // the old results.
  ScanShowAnswer("Resets:", &show);
  EXPECT_FALSE(show.hasResets);
  EXPECT_FALSE(show.hasId);
}

}  // namespace
