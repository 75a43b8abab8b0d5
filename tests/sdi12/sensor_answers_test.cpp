/*
 * Checks the functions that take sensor answers apart and prepare texts for sensor commands,
 * without a bus or a channel. Answers begin with the sensor's address and normally end with CR LF.
 * The cases cover short, cut and overlong input as well as the usual form, and the last test
 * converts an old calibration text into the newer one.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdi12_answers.h"

namespace {

TEST(SensorAnswers, Identification) {
  struct Case {
    const char* answer;
    char address;
    std::string info;
    // Read from the 15th character of info up to the first one that is no digit: "356SN42" gives
    // 356 and "3x6" gives 3. In the overlong case that character is a letter, so the version is 0,
    // and info is cut to 35 characters.
    int32_t version;
  } cases[] = {
      {"013ORVALIS K4A   356SN42\r\n", '0', "ORVALIS K4A   356SN42", 356},
      {"3\r\n", '3', "", 0},
      {"013ORVALIS K4A   3x6\r\n", '0', "ORVALIS K4A   3x6", 3},
      {"013ORVALIS K4A   35", '0', "ORVALIS K4A   35", 35},
      {"", '\0', "", 0},
      {"013" "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef\r\n", '0', "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SensorIdentification id;
    ParseSensorIdentification(c.answer, &id);
    EXPECT_EQ(id.address, c.address);
    EXPECT_EQ(std::string(id.info), c.info);
    EXPECT_EQ(id.version, c.version);
  }
}

TEST(SensorAnswers, ValueAndType) {
  // Room for the 7 characters passed as the limit and the terminator. The address and a blank
  // after it are not part of the value, and the return value counts the characters kept.
  char value[8];
  EXPECT_EQ(SensorAnswerValue("0 1 2\r\n", value, 7), 3u);
  EXPECT_STREQ(value, "1 2");
  EXPECT_EQ(SensorAnswerValue("0\r\n", value, 7), 0u);
  EXPECT_EQ(SensorAnswerValue("0ABCDEFGHIJ\r\n", value, 7), 7u);
  EXPECT_STREQ(value, "ABCDEFG");
  EXPECT_EQ(SensorAnswerValue("", value, 7), 0u);

  EXPECT_EQ(SensorTypeOfAnswer("0z\r\n"), 'z');
  EXPECT_EQ(SensorTypeOfAnswer("0 t\r\n"), 't');
  EXPECT_EQ(SensorTypeOfAnswer("0\x7f\r\n"), '\x7f');
  EXPECT_EQ(SensorTypeOfAnswer("0\r\n"), 0) << "a line end is no type";
  EXPECT_EQ(SensorTypeOfAnswer("0"), 0);
}

TEST(SensorAnswers, TextsACommandCanCarry) {
  EXPECT_TRUE(FitsSensorCommand("1 1.44832 -2e+03"));
  // "!" ends an SDI-12 command, so the rest of this text would go out as the start of another one.
  EXPECT_FALSE(FitsSensorCommand("1 2!0A9"));
  EXPECT_FALSE(FitsSensorCommand("1|2"));
  EXPECT_FALSE(FitsSensorCommand("1\r2"));
  EXPECT_TRUE(IsSensorAddress('7'));
  EXPECT_TRUE(IsSensorAddress('b'));
  EXPECT_FALSE(IsSensorAddress('!'));
  EXPECT_FALSE(IsSensorAddress('\0'));
}

TEST(SensorAnswers, OldCalibrationConversion) {
  // In the first case 1000 / (4 - 2) gives 500 and -2 * 500 gives -1000, the third and second
  // results. The fifth and sixth numbers, 5 and 7, are averaged to 6.0, and the ninth is carried
  // over as 9.0.
  struct Case {
    const char* old;
    std::string converted;
  } cases[] = {
      {"1 2 4 0 5 7 0 0 9", "1.000 -1.000000e+03 5.000000e+02 0.000000e+00 6.0 9.0"},
      {"0.5 10 30 0 1.5 2.5 0 0 -1", "0.500 -5.000000e+02 5.000000e+01 0.000000e+00 2.0 -1.0"},
      // Fewer than nine numbers: A to D stay 0, missing numbers count as 0.
      {"1 2 4 0 5", "1.000 0.000000e+00 0.000000e+00 0.000000e+00 0.0 0.0"},
      // Equal second and third numbers would divide by zero.
      {"1 2 2 0 5 7 0 0 9", "1.000 0.000000e+00 0.000000e+00 0.000000e+00 0.0 9.0"},
      {"1 1e36 2e36 0 5 7 0 0 9", "1.000 0.000000e+00 0.000000e+00 0.000000e+00 0.0 9.0"},
      {"nan inf 4 0 5 7 0 0 9", "0.000 0.000000e+00 0.000000e+00 0.000000e+00 0.0 0.0"},
      {"", "0.000 0.000000e+00 0.000000e+00 0.000000e+00 0.0 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    char out[kSensorCalibrationSize];
    ConvertOldCalibration(c.old, out, sizeof out);
    EXPECT_EQ(std::string(out), c.converted);
  }
}

}  // namespace
