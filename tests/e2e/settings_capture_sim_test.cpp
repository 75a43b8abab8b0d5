// Settings capture and restore of every kind with one command per setting,
// against the kind's simulated firmware: everything the capture asks for is
// answered, and a restore puts back what changed since.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "device_command.h"
#include "sim_session_fixture.h"

namespace {

// Captures the settings of each kind in the table, changes one of them by a direct command,
// restores, and compares the simulator's settings with those from before. Each row connects anew,
// logs in where the kind needs it, and ends with a disconnect.
struct KindCase {
  int type;
  const char* version;
  uint32_t mask;       // what the capture keeps
  const char* change;  // a command that changes one captured setting
};

bool SameSettings(const SimSnapshot& a, const SimSnapshot& b) {
  // Equal sizes are checked first so that the loop can index both lists; entries are compared by
  // position, so a different order counts as a difference.
  if (a.settings.size() != b.settings.size()) return false;
  for (size_t i = 0; i < a.settings.size(); ++i) {
    if (a.settings[i].key != b.settings[i].key || a.settings[i].values != b.settings[i].values) return false;
  }
  return true;
}

TEST_F(SimSessionTest, EveryKindIsCapturedWholeAndRestored) {
  const KindCase cases[] = {
      {kTypeHR, "1.37", 0x00AC0013, "set -sn CHANGED\r"},
      {kTypeHVS, "1.12", 0x28400802, "set -sn CHANGED\r"},
      {kTypeHG9, "2.05", 0x38000842, "set -config CHANGED\r"},
      {kTypePW70, "2.00", 0x07000C12, "set -loc CHANGED\r"},
      {kTypePW70, "1.99", 0x07000400, "set -loc CHANGED\r"},
      {kTypeTQ, "1.20", 0x00100192, "set -sn CHANGED\r"},
      {kTypePW, "1.10", 0x000000B2, "set -sn CHANGED\r"},
      {kTypeHSRB, "1.05", 0x80027402, "set -sys CHANGED\r"},
      {kTypeH8C, "3.52", 0x00000C00, "set -config CHANGED\r"},
      {kTypeDPX7, "1.03", 0x00000802, "set -sn CHANGED\r"},
      {kTypePTR, "1.01", 0x00000802, "set -sn CHANGED\r"},
      {kTypePLOTNODE, "1.04", 0x00008002, "set -calA CHANGED\r"},
      {kTypeHMINI, "1.20", 0x4000007A, "set -uvals CHANGED\r"},
      {kTypeHCD, "1.10", 0x00000003, "set -i CHANGED\r"},
  };
  const std::string path = dir.file("kind.settings.txt");
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(InstrumentTypeCode(c.type)) + " " + c.version);
    // Removed before connecting, so that the check for an incomplete capture cannot find a message
    // left by an earlier row.
    std::remove(logPath.c_str());
    ConnectTo(Kind(c.type, c.version));
    // Set before the login and the capture, with the key file in the test's own folder.
    session->credentials = CredentialBox(dir.file("config/credentials.key"));
    if (session->identity.needsLogin) {
      ASSERT_GT(session->DPLogin(), 0) << logText();
    }
    const SimSnapshot before = sim->Snapshot();

    ASSERT_EQ(session->DPSaveInfo(path.c_str()), 1) << logText();
    // The mask depends on the version too: PW70 2.00 gives 0x07000C12, while 1.99 gives
    // 0x07000400, without bits 0x800, 0x10 and 0x2.
    EXPECT_EQ(session->savedMask, c.mask);
    EXPECT_FALSE(logged("GetInstInfo could not collect all settings")) << logText();

    char reply[32];
    uint32_t size = sizeof reply;
    ASSERT_GT(DeviceCommand(session->channel, c.change, '>', 2000, reply, &size, nullptr), 0);
    // Proves that the change took effect; without it, a restore that wrote nothing would pass the
    // comparison below.
    ASSERT_FALSE(SameSettings(before, sim->Snapshot()));

    EXPECT_EQ(session->DPRestoreInfo(path.c_str(), nullptr), 1) << logText();
    EXPECT_TRUE(SameSettings(before, sim->Snapshot()));
    session->DPDisconnect(true);
  }
}

}  // namespace
