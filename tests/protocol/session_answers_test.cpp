/*
 * Feeds literal reply texts, with their carriage returns and '>' prompts, straight to the parsing
 * functions and checks the result codes and extracted values. No session or channel takes part, so
 * the cases pin down the parsing rules alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "session_answers.h"

namespace {

TEST(SessionAnswers, Battery) {
  int32_t percent = 0;
  EXPECT_TRUE(ParseBatteryAnswer("\r85\r>", &percent));
  EXPECT_EQ(percent, 85);
  EXPECT_TRUE(ParseBatteryAnswer(" -3", &percent));
  EXPECT_EQ(percent, -3);
  EXPECT_FALSE(ParseBatteryAnswer("\rlow\r>", &percent));
  EXPECT_FALSE(ParseBatteryAnswer("", &percent));
  EXPECT_FALSE(ParseBatteryAnswer("-", &percent));
  // One above the largest int32_t, 2147483647, so it has to be refused and not wrapped.
  EXPECT_FALSE(ParseBatteryAnswer("2147483648", &percent));
}

TEST(SessionAnswers, PostAndConfirmation) {
  EXPECT_EQ(JudgePostAnswer("\rCode Good!\r>"), 1);
  EXPECT_EQ(JudgePostAnswer("\rCode Corrupt!\r>"), -1);
  EXPECT_EQ(JudgePostAnswer("\rCode\r>"), -30);
  EXPECT_EQ(JudgeConfirmation("\rOK\r>", true), 1);
  EXPECT_EQ(JudgeConfirmation("\rDataFlash FAIL\r>", true), -65);
  // The same failure text gives -65 with true and -30 with false, so the flag alone decides
  // whether it is told apart.
  EXPECT_EQ(JudgeConfirmation("\rDataFlash FAIL\r>", false), -30);
  EXPECT_EQ(JudgeConfirmation("\r>", true), -30);
}

TEST(SessionAnswers, ValueText) {
  struct Case {
    const char* reply;
    ValueText kind;
    std::string value;
  } cases[] = {
      {"\rabc\r>", ValueText::Found, "abc"},
      {"\r\nabc\r\n>", ValueText::Found, "abc"},
      {"abc", ValueText::Found, "abc"},
      {"\n\rabc", ValueText::Empty, ""},
      {"\r>", ValueText::LeadingPrompt, ">"},
      {"\r\r>", ValueText::Empty, ""},
      {"\rError\r>", ValueText::ErrorAnswer, ""},
      {"\r0123456789\r>", ValueText::Found, "01234"},
      {"", ValueText::Empty, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Five characters and the terminator: with a limit of 5, 0123456789 comes back as 01234 and
    // still counts as Found.
    char dest[6];
    EXPECT_EQ(ExtractValueText(c.reply, dest, 5), c.kind);
    EXPECT_EQ(std::string(dest), c.value);
  }
}

TEST(SessionAnswers, ValueNumber) {
  long value = 0;
  EXPECT_TRUE(ExtractValueLong("\r42\r>", &value));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(ExtractValueLong("\r\n -42\r\n>", &value));
  EXPECT_EQ(value, -42);
  // With a CR present the number is looked for after it, here at '>', so the leading 42 is not
  // taken.
  EXPECT_FALSE(ExtractValueLong("42\r>", &value));
  EXPECT_TRUE(ExtractValueLong("42", &value)) << "no CR: the number starts at the beginning";
  EXPECT_FALSE(ExtractValueLong("\r+\r>", &value));
}

}  // namespace
