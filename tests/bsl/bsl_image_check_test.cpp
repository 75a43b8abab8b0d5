// The check of an image against the memory map of the run, before the loader
// is started: address width and the reserved area.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "log_fixture.h"
#include "orva_bsl_host.h"

namespace {

using ::testing::HasSubstr;

// `count` bytes of data for a TI-Text section.
std::string bytes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "A5 ";
  return text + "\n";
}

const std::string kVectors = "@FFFE\n00 11\n";

struct CheckCase {
  const char* name;
  std::string file;  // TI-Text without its final 'q'
  bool fiveDigits;
  int32_t result;
  uint32_t badSection;
  const char* logged;  // "" when nothing is logged
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class BSLCheckImage : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BSLCheckImage, RefusesSectionsTheMapCannotTake) {
  const CheckCase& c = GetParam();
  LogFixture logs(kLogFailure);
  OrvaBSLHost host(&logs.log);
  std::ofstream(logs.dir.file("image.txt")) << c.file << "q";
  ASSERT_EQ(host.BSLLoadTIFile(logs.dir.file("image.txt")), kBSLOk);
  uint32_t badSection = 0;
  EXPECT_EQ(host.BSLCheckImage(c.fiveDigits, &badSection), c.result);
  EXPECT_EQ(badSection, c.badSection);
  if (*c.logged) {
    EXPECT_THAT(logs.logText(), HasSubstr(c.logged));
  } else {
    EXPECT_EQ(logs.logText(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Images, BSLCheckImage,
    ::testing::Values(
        CheckCase{"MainFlash", "@1100\n" + bytes(4) + "@F000\n" + bytes(8) + kVectors, false, kBSLOk, 0, ""},
        CheckCase{"EndsRightBelowTheReservedArea", "@F9F0\n" + bytes(16) + kVectors, false, kBSLOk, 0, ""},
        CheckCase{"RunsIntoTheReservedArea", "@1100\n" + bytes(2) + "@F9F0\n" + bytes(17) + kVectors, false,
                  kBSLBadFile, 0xF9F0, "BSLCheckImage: section @0F9F0 would write into the reserved area at FA00"},
        // The reading keeps a section from 0xFDFF on as program data; it would
        // overwrite the instrument's loader.
        CheckCase{"InsideTheReservedArea", "@FDFF\n" + bytes(2) + kVectors, true, kBSLBadFile, 0xFDFF,
                  "BSLCheckImage: section @0FDFF would write into the reserved area at FDFF"},
        CheckCase{"FiveDigitsOnAFourDigitMap", "@1100\n" + bytes(2) + "@10000\n" + bytes(2) + kVectors, false,
                  kBSLBadFile, 0x10000,
                  "BSLCheckImage: section @10000 needs five-digit addresses, the instrument takes four"},
        CheckCase{"FiveDigitsOnAFiveDigitMap", "@1100\n" + bytes(2) + "@1FF00\n" + bytes(256) + kVectors, true,
                  kBSLOk, 0, ""}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(BSLCheckImageBuiltIn, TheBuildsOwnImageFitsItsMap) {
  OrvaBSLHost host(nullptr);
  ASSERT_EQ(host.constructorResult(), 0);
  EXPECT_EQ(host.BSLCheckImage(false), kBSLOk);
}

}  // namespace
