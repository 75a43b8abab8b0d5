// The update run called on its own, as the console, several ports and the
// station call it: no window and no updater logic around it, only an
// observer, against a virtual instrument on a port in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builtin_image.h"
#include "data_folder.h"
#include "memory_sim.h"
#include "temp_dir.h"
#include "test_clock.h"
#include "update_run.h"

namespace {

// Records what the run shows; asks to stop once the status line reads
// `stopAt`.
class RecordingObserver : public UpdateObserver {
 public:
  std::vector<std::string> statuses;
  std::vector<int32_t> positions;
  std::vector<std::string> boxes;
  std::vector<std::string> serialNumbers;
  std::string stopAt;
  bool stop = false;

  void Status(const std::string& text) override {
    statuses.push_back(text);
    if (!stopAt.empty() && text == stopAt) stop = true;
  }
  void Progress(int32_t position) override { positions.push_back(position); }
  void Idle() override {}
  void Tell(const std::string&, const std::string& title, MessageKind) override { boxes.push_back(title); }
  AskAnswer Ask(const std::string&, const std::string& title) override {
    boxes.push_back(title);
    return AskAnswer::kOk;
  }
  bool StopAsked() const override { return stop; }
  std::string NewSerialNumber() const override { return ""; }
  void Found(const InstrumentIdentity&, const std::string& serialNumber) override {
    serialNumbers.push_back(serialNumber);
  }
};

class UpdateRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingVirtualClock clock;
  std::unique_ptr<MemorySim> sim;

  void Plug(const std::string& version) {
    SimOptions options;
    options.type = kTypeHR;
    options.version = version;
    sim = std::make_unique<MemorySim>(options, "instrument", clock);
    ASSERT_EQ(sim->Start(), 1);
  }

  // One run with objects of its own, as each console run makes them.
  UpdateOutcome Run(RecordingObserver& observer) {
    OrvaLog log(dir.file("errors.txt"), kLogDetail);
    Orva_protocol session(&log, kDefaultAccessCode, &clock);
    OrvaBSLHost loader(&log, EmbeddedFirmwareImage(), &clock);
    UpdateRequest request;
    request.portName = sim->PortName();
    request.portText = "the virtual port";
    request.instrumentName = InstrumentTypeName(kBuildType);
    request.caption = UpdaterCaption();
    request.dataFolder = dir.file("data");
    CreateDataFolder(request.dataFolder);
    return RunUpdate(request, UpdateTools{log, session, loader, clock}, observer);
  }

  std::string BackupFile() const { return dir.file("data") + "/HandRead.settings.txt"; }
};

TEST_F(UpdateRunTest, AnUpdateNeedsNothingButItsObserver) {
  Plug("1.37");
  RecordingObserver observer;
  const UpdateOutcome outcome = Run(observer);
  ASSERT_EQ(outcome.result, kUpdateOk) << ::testing::PrintToString(observer.boxes);
  EXPECT_EQ(outcome.found.version, 137u);
  EXPECT_EQ(outcome.identity.version, 138u);
  EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");
  EXPECT_FALSE(sim->Snapshot().hostHolding);
  EXPECT_TRUE(observer.boxes.empty()) << ::testing::PrintToString(observer.boxes);
  ASSERT_FALSE(observer.statuses.empty());
  EXPECT_EQ(observer.statuses.front(), "Connecting to HandRead...");
  EXPECT_EQ(observer.statuses.back(), "Successfully updated firmware in " + std::to_string(outcome.seconds) + " seconds.");
  // The progress starts at 0, never goes back and ends full.
  ASSERT_FALSE(observer.positions.empty());
  EXPECT_EQ(observer.positions.front(), 0);
  EXPECT_EQ(observer.positions.back(), 100);
  for (size_t i = 1; i < observer.positions.size(); ++i) {
    EXPECT_GE(observer.positions[i], observer.positions[i - 1]) << "at report " << i;
  }
  // The serial number is told once the settings were read; the backup is
  // gone once they are back.
  ASSERT_FALSE(observer.serialNumbers.empty());
  EXPECT_FALSE(observer.serialNumbers.back().empty());
  EXPECT_EQ(outcome.serialNumber, observer.serialNumbers.back());
  EXPECT_TRUE(outcome.keptBackupFile.empty());
  EXPECT_TRUE(ReadWholeFile(BackupFile()).empty());
}

TEST_F(UpdateRunTest, AStoppedRunReleasesThePortAndTheNextRunCompletesIt) {
  // Before anything changed, and with the flash erased and half written.
  for (const char* stopAt : {"Saving settings for this HandRead...", "Uploading new firmware code..."}) {
    SCOPED_TRACE(stopAt);
    Plug("1.37");
    RecordingObserver stopped;
    stopped.stopAt = stopAt;
    EXPECT_EQ(Run(stopped).result, kUpdateCancelled);
    EXPECT_FALSE(sim->Snapshot().hostHolding);
    EXPECT_EQ(stopped.positions.back(), 0);

    RecordingObserver next;
    const UpdateOutcome outcome = Run(next);
    EXPECT_EQ(outcome.result, kUpdateOk) << ::testing::PrintToString(next.boxes);
    EXPECT_EQ(sim->Snapshot().versionText, "HR 1.38");
  }
}

}  // namespace
