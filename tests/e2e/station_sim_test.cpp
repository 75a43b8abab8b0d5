// orvabsl-cli station, run in-process on a fake machine whose port list the
// test changes: virtual instruments plugged in are updated at once, a port
// is updated again only after it was unplugged, and Ctrl-C is refused with
// the close guard's words while an update runs and ends an idle station.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "bsl_codes.h"
#include "config_folder.h"
#include "fake_machine.h"
#include "orva_sim.h"
#include "temp_dir.h"
#include "test_clock.h"

namespace {

class StationTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeMachine machine;
  TestConfigFolder config{dir.file("config")};  // the credential key goes to the test's folder, never the user's
  std::vector<std::unique_ptr<OrvaSim>> sims;
  CliOutcome outcome{};
  std::thread station;
  std::atomic<bool> running{false};
  RecordingClock clock{20};  // the runs' pauses, kept short

  // A Ctrl-C that reaches the test after the station gave its handler back
  // is ignored rather than ending the suite.
  void (*previousInterrupt_)(int) = nullptr;

  void SetUp() override {
    previousInterrupt_ = signal(SIGINT, SIG_IGN);
  }
  void TearDown() override {
    // A test that failed early leaves the station running: Ctrl-C until it
    // ends (it takes Ctrl-C as long as it runs).
    while (running) {
      kill(getpid(), SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    }
    if (station.joinable()) station.join();
    sims.clear();
    signal(SIGINT, previousInterrupt_);
  }

  OrvaSim& Instrument(const std::string& serialNumber) {
    SimOptions options;
    options.version = "1.37";
    options.serialNumber = serialNumber;
    options.timeScale = 0.05;
    sims.push_back(std::make_unique<OrvaSim>(options));
    EXPECT_EQ(sims.back()->Start(), 1);
    return *sims.back();
  }
  void StartStation() {
    running = true;
    station = std::thread([this] {
      outcome = RunCliInProcess({"--json", "--log", dir.file("errors.txt"), "--data-dir", dir.file("data"), "station"},
                                machine.options(), &clock);
      running = false;
    });
    // The station takes the ports listed when it starts as already there.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // Ctrl-C, and the station's end once no update runs.
  nlohmann::json StopStation() {
    kill(getpid(), SIGINT);
    station.join();
    return nlohmann::json::parse(outcome.out);
  }
  static bool Updated(OrvaSim& sim, uint32_t times) {
    return sim.WaitFor([times](const SimSnapshot& s) { return s.dataErases >= times && s.mode == "firmware"; }, 20000);
  }
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }
};

TEST_F(StationTest, InstrumentsPluggedInAreUpdatedOnceUntilReplugged) {
  OrvaSim& first = Instrument("HR-301");
  OrvaSim& second = Instrument("HR-302");
  const std::vector<SettingValue> before = first.Snapshot().settings;
  StartStation();

  machine.plugTerminal("ttyUSB0", first.SlavePath());
  machine.plugTerminal("ttyUSB1", second.SlavePath());
  ASSERT_TRUE(Updated(first, 1));
  ASSERT_TRUE(Updated(second, 1));
  EXPECT_EQ(first.Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(first.Snapshot().settings, before);
  Settle();

  // Still plugged in: left alone.
  const uint32_t opens = first.Snapshot().hostOpens;
  Settle();
  EXPECT_EQ(first.Snapshot().hostOpens, opens);

  // Unplugged and plugged in again: updated again. One Ctrl-C during that
  // update is refused with the close guard's words.
  machine.unplug("ttyUSB0");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const uint32_t frames = first.Snapshot().writeFrames;
  machine.plugTerminal("ttyUSB0", first.SlavePath());
  ASSERT_TRUE(first.WaitFor([frames](const SimSnapshot& s) { return s.writeFrames > frames + 20; }, 20000));
  kill(getpid(), SIGINT);
  ASSERT_TRUE(Updated(first, 2));
  Settle();
  // More than 3 s after the refused press, with no update running: the
  // station ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  const nlohmann::json report = StopStation();

  ASSERT_EQ(report["runs"].size(), 3u) << outcome.out << outcome.err;
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(outcome.status, 0);
  for (const auto& run : report["runs"]) EXPECT_EQ(run["result"], 1) << run.dump();
  EXPECT_EQ(report["runs"][2]["port"], machine.devPath("ttyUSB0"));
  EXPECT_EQ(first.Snapshot().settings, before);
  const std::string& err = outcome.err;
  EXPECT_NE(err.find(machine.devPath("ttyUSB1") + ": HandRead HR-302: updated 1.37 -> 1.38 in "), std::string::npos)
      << err;
  EXPECT_NE(err.find(machine.devPath("ttyUSB0") + ": HandRead HR-301: updated 1.38 -> 1.38 in "), std::string::npos)
      << err;
  EXPECT_NE(err.find("Don't Quit Now!: The HandRead Firmware Updater is updating your HandRead!"), std::string::npos)
      << err;
  EXPECT_NE(err.find("(the updates go on; press Ctrl-C again within 3 seconds"), std::string::npos) << err;
}

TEST_F(StationTest, ASecondCtrlCWithinThreeSecondsStopsTheUpdatesAtTheirNextStep) {
  OrvaSim& sim = Instrument("HR-401");
  StartStation();
  machine.plugTerminal("ttyUSB3", sim.SlavePath());
  ASSERT_TRUE(sim.WaitFor([](const SimSnapshot& s) { return s.writeFrames > 20; }, 20000));
  kill(getpid(), SIGINT);
  ASSERT_TRUE(sim.WaitFor([](const SimSnapshot& s) { return s.writeFrames > 40; }, 20000));
  kill(getpid(), SIGINT);
  station.join();
  const nlohmann::json report = nlohmann::json::parse(outcome.out);

  ASSERT_EQ(report["runs"].size(), 1u) << outcome.err;
  EXPECT_EQ(report["runs"][0]["result"], kBSLCancelled);
  EXPECT_EQ(report["runs"][0]["stopped"], true);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("a second Ctrl-C: the updates stop at their next step"), std::string::npos)
      << outcome.err;
  // Left in its loader, as a cut-off run leaves it.
  EXPECT_EQ(sim.Snapshot().mode.rfind("loader", 0), 0u);
}

}  // namespace
