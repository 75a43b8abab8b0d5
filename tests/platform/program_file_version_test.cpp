#include <gtest/gtest.h>

#include <string>

#include "program_file_version.h"

namespace {

// The suite's program carries the version resource the updater's programs
// carry.
TEST(ProgramFileVersion, IsTheBuildsVersionFromTheProgramsOwnResource) {
  std::string version;
  ASSERT_EQ(ReadProgramFileVersion(&version), ProgramFileVersion::kRead);
  EXPECT_EQ(version, ORVA_TEST_FILE_VERSION);
}

}  // namespace
