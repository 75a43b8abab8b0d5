/*
 * Checks how a failed open of a serial port is sorted into the kinds the user's message is chosen
 * from. The first test gives raw Windows error numbers straight to the mapping, with no port
 * involved. The second makes real attempts, through a line's Open and through the probe, and
 * expects both to report the same kind.
 */
#include <gtest/gtest.h>

#include "com_line.h"
#include "line_forms.h"

namespace {

// What the update tells the user follows from the kind: a port held by
// another program is "in use", one that is not there "isn't available".
TEST(ComOpenFailure, WindowsErrorsGiveTheKindsTheMessagesFollow) {
  const struct {
    unsigned long error;
    const char* name;
    LineOpenFailure kind;
  } cases[] = {
      {0, "ERROR_SUCCESS", LineOpenFailure::None},
      {5, "ERROR_ACCESS_DENIED", LineOpenFailure::InUse},
      {32, "ERROR_SHARING_VIOLATION", LineOpenFailure::InUse},
      {31, "ERROR_GEN_FAILURE", LineOpenFailure::InUse},
      {121, "ERROR_SEM_TIMEOUT", LineOpenFailure::InUse},
      {2, "ERROR_FILE_NOT_FOUND", LineOpenFailure::NotAvailable},
      {3, "ERROR_PATH_NOT_FOUND", LineOpenFailure::NotAvailable},
      {20, "ERROR_BAD_UNIT", LineOpenFailure::NotAvailable},
      {55, "ERROR_DEV_NOT_EXIST", LineOpenFailure::NotAvailable},
      {123, "ERROR_INVALID_NAME", LineOpenFailure::NotAvailable},
      {87, "ERROR_INVALID_PARAMETER", LineOpenFailure::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(ComOpenFailure(c.error), c.kind) << c.name;
}

TEST(ComOpenFailure, APortThatIsNotThereIsNotAvailable) {
  // Needs a machine without these two ports. One name is in lower case, so both spellings are
  // tried.
  for (const char* port : {"COM250", "com251"}) {
    LineOpenError error;
    EXPECT_LT(MakeSerialLine(port)->Open(9600, &error), 0) << port;
    EXPECT_EQ(error.kind, LineOpenFailure::NotAvailable) << port;
    // Starts at None, so the check below passes only if the probe itself sets the kind.
    LineOpenFailure probed = LineOpenFailure::None;
    EXPECT_LT(ProbeSerialPort(port, &probed), 0) << port;
    EXPECT_EQ(probed, LineOpenFailure::NotAvailable) << port;
  }
}

}  // namespace
