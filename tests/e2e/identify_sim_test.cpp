// orvabsl-cli identify against the virtual instrument on a port in memory: a
// HandRead, a Tl30 moved to a faster rate and back, and instruments whose
// loader answers.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "device_command.h"
#include "humo_protocol.h"
#include "instrument_types.h"
#include "memory_sim.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace {

// Runs the identify command against a simulator held in memory and checks its text output, its
// JSON output and its error codes. Start replaces the simulator, Identify adds the port name and
// runs the command, and Released waits until the host has let go of the port. The simulator, the
// command and the directly opened channel share one virtual clock, so their timeouts run on the
// same time.
class IdentifySimTest : public ::testing::Test {
 protected:
  TempDir dir;
  VirtualClock clock;
  std::unique_ptr<MemorySim> sim;

  void Start(int type, const char* version, bool inLoader = false) {
    SimOptions options;
    options.type = type;
    options.version = version;
    options.faults.startInLoader = inLoader;
    // The old simulator is destroyed before its successor is built. Assigning alone would
    // construct the new one, under the same name, while the old one still existed.
    sim.reset();
    sim = std::make_unique<MemorySim>(options, "instrument", clock);
    ASSERT_EQ(sim->Start(), 1);
  }

  CliOutcome Identify(std::vector<std::string> args) {
    args.insert(args.begin(), {"identify", "--port", sim->PortName()});
    return RunCliOnEmptyMachine(dir, dir.file("data"), std::move(args), &clock);
  }

  // The simulator may notice the release a little after the command returns, so this waits up to
  // 2000 ms instead of looking once.
  bool Released() {
    return sim->WaitFor([](const SimSnapshot& s) { return !s.hostHolding; }, 2000);
  }
};

TEST_F(IdentifySimTest, HandRead) {
  Start(kTypeHR, "1.37");
  CliOutcome outcome = Identify({});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("Class:         10 (HandRead)\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("Version:       HR 1.37 (137)\n"), std::string::npos) << outcome.out;
  EXPECT_TRUE(Released());
}

TEST_F(IdentifySimTest, Tl30AtAFasterRateAndBack) {
  Start(kTypeTL30, "2.05");
  CliOutcome outcome = Identify({"--baud", "4", "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  nlohmann::json report = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(report["class"], 3);
  EXPECT_EQ(report["class_name"], "Tl30");
  EXPECT_EQ(report["version_text"], "TL30 2.05");
  // The version number is the text without its point, so 2.05 becomes 205.
  EXPECT_EQ(report["version"], 205);
  EXPECT_EQ(report["new_firmware"], true);
  EXPECT_EQ(report["baud"], 38400);
  EXPECT_EQ(report["trait"], 0x4001);

  ASSERT_TRUE(Released());
  SimSnapshot s = sim->Snapshot();
  EXPECT_EQ(s.instrumentBaud, 9600u);
  bool wasFaster = false;
  // One entry must show both sides at 38400. Two entries with one side each would not prove that
  // they ever agreed on the faster rate.
  for (const BaudChange& change : s.baudHistory) wasFaster |= change.instrument == 38400 && change.host == 38400;
  EXPECT_TRUE(wasFaster);
  EXPECT_EQ(s.ignoredBytes, 0u);
}

TEST_F(IdentifySimTest, LoaderAnswers) {
  Start(kTypeHR, "1.37", true);
  // An instrument that starts in its loader gives -80, while the one put there by the boot command
  // below gives -81.
  CliOutcome attached = Identify({"--json", "--tries", "1"});
  EXPECT_EQ(attached.status, 1);
  EXPECT_EQ(nlohmann::json::parse(attached.out)["result"], -80);

  // Started by "boot", as an update that stopped early leaves it, the loader
  // waits for its host and answers carriage returns with '$'.
  Start(kTypeHR, "1.37");
  {
    // The block ends the channel's life before the wait below, which needs the host to have
    // released the port.
    Humo_Protocol channel(nullptr, &clock);
    ASSERT_EQ(channel.DSOpen(sim->PortName(), 9600), 1);
    channel.tries = 1;
    EXPECT_GT(DeviceCommand(channel, "boot OBSL\r", '$', 1000, nullptr, nullptr, nullptr), 0);
  }
  ASSERT_TRUE(sim->WaitFor([](const SimSnapshot& s) { return s.mode == "loader-waiting" && !s.hostHolding; }, 2000));
  CliOutcome waiting = Identify({"--tries", "1"});
  EXPECT_EQ(waiting.status, 1);
  EXPECT_NE(waiting.err.find("(error -81): the instrument is running its bootstrap loader"), std::string::npos)
      << waiting.err;
}

}  // namespace
