// orvabsl-cli against virtual instruments served by ser2net on loopback, as
// a serial device server serves an instrument's port: rfc2217:// ports that
// the updater sets, a socket:// port whose rate the server fixes, a second
// client, a server stopped under a run, and two servers at once.
//
// A network port's write lasts its wire time at 9600 baud, so the updates
// here load a small firmware file (file mode) instead of the built-in image.
#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "config_folder.h"
#include "firmware_image.h"
#include "instrument_types.h"
#include "orva_serial.h"
#include "orva_sim.h"
#include "ser2net_server.h"
#include "temp_dir.h"
#include "test_clock.h"
#include "ti_text_writer.h"

namespace {

using Protocol = Ser2netServer::Protocol;

// Runs the command line against simulators that are each served by their own ser2net process, and
// checks both the printed report and the state the simulator ends in. Serve adds one simulator and
// one server at the same index and returns the port name to pass on. Cli runs a command and leaves
// its output in out and err, which the failure messages print. UpdateArguments builds an update
// from a small firmware file that SmallFirmware writes.
class NetworkPortSimTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  std::string dataDir = dir.file("data");
  RecordingClock clock{20};  // the runs' pauses, kept short
  TestConfigFolder config{dir.file("config")};  // the credential key goes to the test's folder
  std::vector<std::unique_ptr<OrvaSim>> sims;
  std::vector<std::unique_ptr<Ser2netServer>> servers;
  std::string out, err;

  void TearDown() override {
    // Servers go first because each one was started on the device path of a simulator.
    servers.clear();
    sims.clear();
  }

  // A virtual instrument (a HandRead 1.37 unless told) behind a ser2net of
  // its own: the port to name.
  std::string Serve(const std::string& serialNumber = "HR-00417", Protocol protocol = Protocol::Rfc2217,
                    int type = kTypeHR, const std::string& version = "1.37") {
    SimOptions options;
    options.type = type;
    options.version = version;
    options.serialNumber = serialNumber;
    options.timeScale = 0.05;
    sims.push_back(std::make_unique<OrvaSim>(options));
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // string. A failed start is recorded here and the test goes on.
    EXPECT_EQ(sims.back()->Start(), 1);
    // The size is read before the new server is added, so the first gets ser2net-0 and the second
    // ser2net-1, and no two share a directory.
    servers.push_back(std::make_unique<Ser2netServer>(sims.back()->SlavePath(),
                                                       dir.file("ser2net-" + std::to_string(servers.size())), protocol));
    EXPECT_EQ(servers.back()->Start(), "");
    return servers.back()->PortName();
  }

  int Cli(std::vector<std::string> args, nlohmann::json* report = nullptr) {
    args.insert(args.begin(), {"--json", "--log", logPath});
    const CliOutcome outcome = RunCliOnEmptyMachine(dir, dataDir, std::move(args), &clock);
    out = outcome.out;
    err = outcome.err;
    // A run that fails before printing leaves out empty, and parsing that would throw. The report
    // becomes null instead, and the status still reaches the caller.
    if (report) *report = out.empty() ? nlohmann::json() : nlohmann::json::parse(out);
    return outcome.status;
  }

  // A HandRead 1.38 firmware file of a few kilobytes: its upload takes some
  // seconds at 9600 baud.
  std::string SmallFirmware() {
    constexpr uint32_t kStart = 0x1100;
    constexpr uint32_t kFiller = 2048;
    std::vector<uint8_t> memory(0x10000, 0xFF);
    // Fills 0x1100 to 0x18FF with the repeating values 0x30 to 0x6F. None of them equals the 0xFF
    // background, so the upload has real data to carry.
    for (uint32_t i = 0; i < kFiller; ++i) memory[kStart + i] = static_cast<uint8_t>(0x30 + i % 64);
    // The image is asked for at 0x1100 + 2048 = 0x1900, directly behind the filler, so the two do
    // not overlap.
    const SyntheticImage image = MakeSyntheticImage(kStart + kFiller, "HR 1.38");
    std::copy(image.bytes.begin(), image.bytes.end(), memory.begin() + image.start);
    for (size_t i = 0; i < image.vectors.size(); ++i) {
      // Each vector is stored low byte first, two bytes apiece from 0xFFE0. Sixteen of them end
      // exactly at 0xFFFF, and a seventeenth would write past the end of memory.
      memory[0xFFE0 + 2 * i] = static_cast<uint8_t>(image.vectors[i] & 0xFF);
      memory[0xFFE0 + 2 * i + 1] = static_cast<uint8_t>(image.vectors[i] >> 8);
    }
    const std::string path = dir.file("HR 1.38.txt");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is handed to a command.
    std::ofstream(path, std::ios::binary) << WriteTiText(memory);
    return path;
  }
  std::vector<std::string> UpdateArguments(const std::vector<std::string>& ports) {
    // Writes the firmware file anew on each call, to the same path. It must therefore not be
    // called while a run is still reading that file.
    std::vector<std::string> args{"update", "--rep", "--yes", "--firmware", SmallFirmware()};
    for (const std::string& port : ports) args.insert(args.end(), {"--port", port});
    return args;
  }
  std::string logText() const { return ReadWholeFile(logPath); }
};

TEST_F(NetworkPortSimTest, IdentifiesOverRfc2217AndMovesTheServersPortToAFasterRateAndBack) {
  const std::string hr = Serve();
  nlohmann::json report;
  ASSERT_EQ(Cli({"identify", "--port", hr}, &report), 0) << err << logText();
  EXPECT_EQ(report["version_text"], "HR 1.37");

  // A Tl30 changes its rate: ser2net sets its port as the updater asks.
  const std::string tl30 = Serve("TL-1", Protocol::Rfc2217, kTypeTL30, "2.05");
  ASSERT_EQ(sims.back()->Snapshot().type, "TL30");
  ASSERT_EQ(Cli({"identify", "--port", tl30, "--baud", "4"}, &report), 0) << err << logText();
  EXPECT_EQ(report["baud"], 38400);
  // The snapshot is only meaningful once the host has let go, since the return to 9600 baud
  // belongs to the end of the run.
  ASSERT_TRUE(sims.back()->WaitFor([](const SimSnapshot& s) { return !s.hostHolding; }, 2000));
  const SimSnapshot s = sims.back()->Snapshot();
  bool wasFaster = false;
  for (const BaudChange& change : s.baudHistory) wasFaster |= change.instrument == 38400 && change.host == 38400;
  EXPECT_TRUE(wasFaster);
  EXPECT_EQ(s.instrumentBaud, 9600u);
  EXPECT_EQ(s.ignoredBytes, 0u);  // no byte crossed at a rate the other side did not expect
}

TEST_F(NetworkPortSimTest, ASocketPortStaysAtItsServersRateAndSaysWhy) {
  const std::string tl30 = Serve("TL-2", Protocol::Raw, kTypeTL30, "2.05");
  nlohmann::json report;
  ASSERT_EQ(Cli({"identify", "--port", tl30, "--baud", "4"}, &report), 0) << err << logText();
  EXPECT_EQ(report["version_text"], "TL30 2.05");
  // The faster rate was asked for but could not be had. The command still succeeds, reports the
  // rate in use, and leaves the reason in the log.
  EXPECT_EQ(report["baud"], 9600);
  EXPECT_NE(logText().find("a socket:// port keeps the rate its server sets (9600 baud); 38400 baud needs an "
                           "rfc2217:// port"),
            std::string::npos)
      << logText();
  // Looks at the whole history and not just the last rate, so a brief change by the host would be
  // caught too.
  for (const BaudChange& change : sims.back()->Snapshot().baudHistory) EXPECT_EQ(change.host, 9600u);
}

TEST_F(NetworkPortSimTest, AnUpdateOverRfc2217KeepsTheSettings) {
  const std::string port = Serve();
  const std::vector<SettingValue> before = sims[0]->Snapshot().settings;
  nlohmann::json report;
  ASSERT_EQ(Cli(UpdateArguments({port}), &report), 0) << err << logText();
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(sims[0]->Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(sims[0]->Snapshot().settings, before);
  EXPECT_TRUE(sims[0]->Snapshot().violations.empty());
}

TEST_F(NetworkPortSimTest, SettingsSavedAndRestoredOverRfc2217) {
  const std::string port = Serve();
  const std::vector<SettingValue> before = sims[0]->Snapshot().settings;
  const std::string file = dir.file("hr.settings.txt");
  ASSERT_EQ(Cli({"settings", "save", "--port", port, "--out", file}), 0) << err << logText();
  sims[0]->EraseInformationFlash();
  // Waits until the erase shows in the settings. Otherwise the restore could start too early, and
  // the final comparison could pass on settings that were never lost.
  ASSERT_TRUE(sims[0]->WaitFor([&](const SimSnapshot& s) { return s.settings != before; }, 2000));
  ASSERT_EQ(Cli({"settings", "restore", "--port", port, "--in", file}), 0) << err << logText();
  EXPECT_EQ(sims[0]->Snapshot().settings, before);
}

TEST_F(NetworkPortSimTest, AServerStoppedMidUploadFailsTheRunAndTheNextRunCompletesIt) {
  const std::string port = Serve();
  const std::vector<SettingValue> before = sims[0]->Snapshot().settings;
  nlohmann::json report;
  int status = -1;
  // Cli blocks until the update ends, so it runs on its own thread while this one watches the
  // simulator and stops the server.
  std::thread run([&] { status = Cli(UpdateArguments({port}), &report); });
  // Two write frames show that the upload is under way, so the stop falls inside it. The result is
  // kept, not asserted at once, because the thread has to be joined first.
  const bool uploading = sims[0]->WaitFor([](const SimSnapshot& s) { return s.writeFrames >= 2; }, 60000);
  servers[0]->Stop();
  // Leaving the test with the thread unjoined would end the whole program. The join also makes
  // status, report, out and err readable here, as the thread writes them.
  run.join();
  ASSERT_TRUE(uploading);
  EXPECT_EQ(status, 1) << err;
  EXPECT_EQ(report["result"], -21);
  EXPECT_EQ(report["boxes"].back()["title"], "Firmware Upload Error");
  EXPECT_NE(logText().find("the server ended the connection"), std::string::npos) << logText();
  EXPECT_FALSE(sims[0]->Snapshot().imageComplete);

  // The same server object is started again and the old port name is used, so the second run meets
  // the same half-loaded instrument.
  ASSERT_EQ(servers[0]->Start(), "");
  ASSERT_EQ(Cli(UpdateArguments({port}), &report), 0) << err << logText();
  EXPECT_EQ(sims[0]->Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(sims[0]->Snapshot().settings, before);
}

TEST_F(NetworkPortSimTest, TwoInstrumentsOnTwoServersAreUpdatedAtOnce) {
  // A braced list is evaluated from left to right, so sims[0] is HR-001 and sims[1] is HR-002. The
  // loop below relies on ports, simulators and reported runs having the same order.
  const std::vector<std::string> ports{Serve("HR-001"), Serve("HR-002")};
  std::vector<std::vector<SettingValue>> before;
  for (const auto& sim : sims) before.push_back(sim->Snapshot().settings);
  nlohmann::json report;
  ASSERT_EQ(Cli(UpdateArguments(ports), &report), 0) << err << logText();
  ASSERT_EQ(report["runs"].size(), 2u) << out;
  for (size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(report["runs"][i]["port"], ports[i]);
    EXPECT_EQ(report["runs"][i]["result"], 1);
    EXPECT_EQ(sims[i]->Snapshot().versionText, "HR 1.38") << ports[i];
    EXPECT_EQ(sims[i]->Snapshot().settings, before[i]) << ports[i];
  }
}

TEST_F(NetworkPortSimTest, ASecondClientIsToldThePortIsInUse) {
  for (const Protocol protocol : {Protocol::Rfc2217, Protocol::Raw}) {
    const std::string port = Serve("HR-1", protocol);
    // Holds the connection until the end of this pass, so the update is the second client. It is
    // released before the next protocol is tried.
    OrvaSerial holder(nullptr);
    ASSERT_EQ(holder.DSOpen(port, 9600), 1) << port;
    nlohmann::json report;
    EXPECT_EQ(Cli({"update", "--port", port}, &report), 1) << err;
    EXPECT_EQ(report["result"], -20);
    const std::string box = report["boxes"].back()["text"];
    EXPECT_NE(box.find("is already in use by another application"), std::string::npos) << box;
    EXPECT_NE(logText().find("the server ended the connection at once: \"Port already in use\""), std::string::npos)
        << logText();
    // The refused update must not have touched the instrument. Each pass adds a simulator, so
    // back() is the one belonging to this port.
    EXPECT_EQ(sims.back()->Snapshot().versionText, "HR 1.37");
  }
}

}  // namespace
