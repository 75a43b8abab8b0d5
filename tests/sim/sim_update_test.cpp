// A whole HandRead update by frames against the virtual instrument, and the
// loader's behaviour around it: refusals, settings kept in the information
// flash, restarts into new or incomplete images.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

// The information flash is two segments, 0x1000 and 0x1080. The main flash follows directly and is
// erased in steps of 512 bytes up to kMainEnd, its last address; the area from 0xFA00 on is
// reserved.
constexpr uint32_t kInfoStart = 0x1000;
constexpr uint32_t kInfoSegment = 128;
constexpr uint32_t kMainStart = 0x1100;
constexpr uint32_t kMainEnd = 0xF9FF;

class SimUpdateTest : public SimFixture {
 protected:
  // Sends 2 + 117 = 119 erase frames. An ASSERT that fails here ends only this helper and marks
  // the test as failed; the calling test goes on.
  void EraseAll() {
    for (uint32_t a = kInfoStart; a < kInfoStart + 2 * kInfoSegment; a += kInfoSegment) {
      ASSERT_EQ(host_->Frame(AddressFrame('X', a)), "+\r");
    }
    for (uint32_t a = kMainStart; a < kMainEnd; a += 512) ASSERT_EQ(host_->Frame(AddressFrame('X', a)), "+\r") << a;
  }
  void Upload(const TestImage& image) {
    // A 'W' frame can carry 512 hex characters, so a failure message shows only its beginning.
    for (const std::string& frame : UploadFrames(image)) ASSERT_EQ(host_->Frame(frame), "+\r") << frame.substr(0, 20);
  }
};

TEST_F(SimUpdateTest, WholeUpdateRestartsIntoTheNewVersionWithSettingsLost) {
  StartSim();
  EXPECT_EQ(host_->Command("get -ver"), "\rHR 1.37\r>");
  EXPECT_EQ(host_->Command("get -sn"), "\rHR1-04417\r>");

  StartLoader();
  EXPECT_EQ(host_->Frame(BuildFrame('g', "")), "+21+\r");
  EraseAll();
  const TestImage image = MakeTestImage("HR 1.38");
  Upload(image);
  // The vectors go last: once they are written, the host's close makes the loader restart.
  ASSERT_EQ(host_->Frame(VectorFrame(image.vectors)), "+\r");
  EXPECT_EQ(sim_->Snapshot().mode, "loader-attached") << "the loader waits for the host to let go";

  host_->Close();
  // The port is opened again only when the firmware runs, so the next command cannot fall into the
  // restart.
  ASSERT_TRUE(WaitForMode("firmware"));
  OpenHost();
  EXPECT_EQ(host_->Command("get -ver"), "\rHR 1.38\r>");
  EXPECT_EQ(host_->Command("post -init"), "\rCode Good!\r>");
  // The information flash was erased: the settings are factory values now.
  EXPECT_EQ(host_->Command("get -sn"), "\r\r>");
  EXPECT_EQ(host_->Command("get -units"), "\rmV\r>");
  EXPECT_EQ(host_->Command("get -cal 0"), "\rERROR\r>");
  // Only a restore brings them back.
  EXPECT_EQ(host_->Command("set -sn HR1-04417"), "\rOK\r>");
  EXPECT_EQ(host_->Command("set -cal 0 0 0.9812 0.0021"), "\rOK\r>");
  EXPECT_EQ(host_->Command("get -cal 0"), "\r0 0.9812 0.0021\r>");

  const SimSnapshot state = sim_->Snapshot();
  EXPECT_EQ(state.versionText, "HR 1.38");
  EXPECT_EQ(state.restarts, 1u);
  // These are the counts that EraseAll produces: 2 information segments and 117 main ones, from
  // 0x1100 to 0xF900. No unerased writes means that no byte was programmed without an erase before
  // it.
  EXPECT_EQ(state.infoErases, 2u);
  EXPECT_EQ(state.mainErases, 117u);
  EXPECT_EQ(state.unerasedWrites, 0u);
  EXPECT_TRUE(state.violations.empty());
  EXPECT_EQ(state.vectors, image.vectors);
  EXPECT_EQ(ProgrammedBytes(state.memory), ImageBytes(image)) << "flash holds exactly the programmed image";
  EXPECT_EQ(state.Setting("sn"), "HR1-04417");
}

TEST_F(SimUpdateTest, WrongChecksumIsRefusedAndChangesNothing) {
  StartSim();
  StartLoader();
  std::string frame = AddressFrame('X', 0x1100);
  // The last character is the carriage return, so this is the final checksum digit. Swapping '0'
  // for '1' and anything else for '0' makes sure that it really changes.
  frame[frame.size() - 2] = frame[frame.size() - 2] == '0' ? '1' : '0';
  EXPECT_EQ(host_->Frame(frame), "-\r");
  // Index 0 is the frame letter, so index 1 is the first payload digit. Raising it from '0' to '1'
  // makes the true sum one higher than the checksum sent.
  std::string write = BuildFrame('W', "0000");
  write[1] = '1';  // payload changed after the checksum was made
  host_->Frame(AddressFrame('@', 0x1100));
  EXPECT_EQ(host_->Frame(write), "-\r");
  const SimSnapshot state = sim_->Snapshot();
  EXPECT_EQ(state.mainErases, 0u);
  EXPECT_EQ(state.bytesWritten, 0u);
  EXPECT_EQ(state.versionText, "HR 1.37") << "the old image is intact";
}

TEST_F(SimUpdateTest, ReservedAreaEraseIsRecordedAsViolation) {
  StartSim();
  StartLoader();
  // The first address lies just above kMainEnd, and the second is where the vectors start. Both
  // are refused like a bad checksum, but they are also recorded.
  EXPECT_EQ(host_->Frame(AddressFrame('X', 0xFA00)), "-\r");
  EXPECT_EQ(host_->Frame(AddressFrame('X', 0xFFE0)), "-\r");
  const SimSnapshot state = sim_->Snapshot();
  ASSERT_EQ(state.violations.size(), 2u);
  EXPECT_EQ(state.violations[0].kind, "erase");
  EXPECT_EQ(state.violations[0].address, 0xFA00u);
  EXPECT_TRUE(state.imageComplete) << "vectors untouched";
}

TEST_F(SimUpdateTest, OnlyInformationFlashEraseResetsSettings) {
  StartSim();
  StartLoader();
  ASSERT_EQ(host_->Frame(AddressFrame('X', 0x1100)), "+\r");
  EXPECT_EQ(sim_->Snapshot().Setting("sn"), "HR1-04417");
  // Erasing one of the two information segments is enough to lose the settings, while the main
  // flash erase before it kept them. Afterwards "contr" reads 5, and the serial number and name
  // are empty.
  ASSERT_EQ(host_->Frame(AddressFrame('X', 0x1080)), "+\r");
  const SimSnapshot state = sim_->Snapshot();
  EXPECT_EQ(state.Setting("sn"), "");
  EXPECT_EQ(state.Setting("name"), "");
  EXPECT_EQ(state.Setting("contr"), "5");
}

TEST_F(SimUpdateTest, IncompleteImageRestartsIntoTheWaitingLoader) {
  StartSim();
  StartLoader();
  EraseAll();
  TestImage image = MakeTestImage("HR 1.38");
  // EraseAll has already cleared this section, so no marker is left in flash. The vectors are
  // still sent, so the close does cause a restart.
  image.sections.erase(0x8000);  // the section with the marker never arrives
  Upload(image);
  ASSERT_EQ(host_->Frame(VectorFrame(image.vectors)), "+\r");
  host_->Close();
  ASSERT_TRUE(WaitForMode("loader-waiting"));
  OpenHost();
  // The firmware does not answer; the loader does, so the next run can finish the job.
  host_->Send("get -ver\r");
  // Receive has no end character here and listens for the full 300 ms, so exactly one prompt came
  // for the whole line.
  EXPECT_EQ(host_->Receive(300), "$");
  host_->Send("boot OBSL\r");
  EXPECT_EQ(host_->Receive(300), "$") << "the waiting loader prompts on every return";
  host_->Send("P");
  EXPECT_EQ(host_->Receive(300, '#'), "#");
  EXPECT_EQ(host_->Frame(BuildFrame('g', "")), "+21+\r");
}

TEST_F(SimUpdateTest, NoRestartWithoutVectorsOrWhileTheHostHolds) {
  StartSim();
  StartLoader();
  host_->Close();
  OpenHost();
  EXPECT_EQ(sim_->Snapshot().mode, "loader-attached") << "closing without vectors restarts nothing";
  const TestImage image = MakeTestImage("HR 1.37");
  ASSERT_EQ(host_->Frame(VectorFrame(image.vectors)), "+\r");
  // This wait is meant to run out: 200 ms pass without a restart, and the frame after it shows
  // that the loader still answers.
  EXPECT_FALSE(WaitForMode("restarting", 200)) << "the host still holds the port";
  EXPECT_EQ(host_->Frame(BuildFrame('g', "")), "+21+\r");
  host_->Close();
  EXPECT_TRUE(WaitForMode("firmware"));
}

TEST_F(SimUpdateTest, RunningLoaderAnswersFirmwareCommandsAsTheLoader) {
  StartSim();
  StartLoader();
  // What an updater hears when it asks a running loader for its version.
  EXPECT_EQ(host_->Command("get -ver", 300), "+21+\r");
  host_->Send("\r");
  EXPECT_EQ(host_->Receive(300, '\r'), "?\r") << "a bare return: the loader is busy";
  host_->Send("boot OBSL\r");
  EXPECT_EQ(host_->Receive(300, '\r'), "?\r");
  EXPECT_EQ(sim_->Snapshot().transcript.back().line, "boot ****") << "the guard word is not kept";
}

}  // namespace
