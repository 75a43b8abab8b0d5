// The loader host against the virtual instrument on a port in memory: the
// built-in and a file's image programmed into a virtual HandRead, refused
// blocks, cancelling, and a cut cable followed by a second flash from the
// loader state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "image_bytes.h"
#include "memory_sim.h"
#include "orva_bsl_host.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr uint32_t kInfoStart = 0x1000;
constexpr uint32_t kMainStart = 0x1100;
constexpr uint32_t kMainEnd = 0xF9FF;
constexpr uint32_t kReservedStart = 0xFA00;
constexpr uint32_t kVectorStart = 0xFFE0;

class BslFlashE2ETest : public ::testing::Test {
 protected:
  void StartSim(SimFaults faults = {}) {
    SimOptions options;
    options.faults = faults;
    sim_ = std::make_unique<MemorySim>(options, "handread", clock_);
    ASSERT_EQ(sim_->Start(), 1);
    before_ = sim_->Snapshot();
  }

  // orvabsl-cli --json flash ... in-process; returns its report.
  nlohmann::json Flash(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--json", "--data-dir", dir_.file("data"), "--log", dir_.file("error.txt"),
                                     "flash", "--port", sim_->PortName()};
    args.insert(args.end(), extra.begin(), extra.end());
    return nlohmann::json::parse(RunCliInProcess(args, {}, &clock_).out, nullptr, false);
  }

  bool RestartedInto(const std::string& version) {
    return sim_->WaitFor([&](const SimSnapshot& s) { return s.mode == "firmware" && s.versionText == version; }, 3000);
  }

  // The firmware's own check of its code, asked through a plain link.
  std::string Post() {
    OrvaSerial link(nullptr, &clock_);
    if (link.DSOpen(sim_->PortName(), 9600) < 0) return "";
    uint32_t n = 0;
    link.DSWrite("post\r", 5, &n);
    link.DSWait(2000, '>');
    char answer[64] = {};
    link.DSRead(answer, sizeof answer - 1, &n);
    return answer;
  }

  // Flash holds the image's bytes, erased main and information flash
  // elsewhere, the image's vectors, and an untouched reserved area.
  void ExpectFlashHolds(const OrvaBSLHost& image) {
    const SimSnapshot now = sim_->Snapshot();
    const MemoryBytes bytes = ImageTextBytes(image.imageText());
    ASSERT_FALSE(bytes.empty());
    size_t mismatches = 0;
    for (uint32_t a = kInfoStart; a <= kMainEnd; ++a) {
      auto it = bytes.find(a);
      const uint8_t expected = it == bytes.end() ? 0xFF : it->second;
      if (now.memory.at(a) != expected && ++mismatches < 5) ADD_FAILURE() << std::hex << "flash at 0x" << a;
    }
    EXPECT_EQ(mismatches, 0u);
    for (size_t i = 0; i < kVectorCount; ++i) EXPECT_EQ(now.vectors[i], image.vectors()[i]) << i;
    for (uint32_t a = kReservedStart; a < kVectorStart; ++a) ASSERT_EQ(now.memory.at(a), before_.memory.at(a));
    EXPECT_TRUE(now.violations.empty());
    EXPECT_EQ(now.unerasedWrites, 0u);
  }

  TempDir dir_;
  VirtualClock clock_;
  std::unique_ptr<MemorySim> sim_;
  SimSnapshot before_;
};

TEST_F(BslFlashE2ETest, BuiltInImageProgrammedIntoAVirtualHandRead) {
  StartSim();
  nlohmann::json report = Flash();
  ASSERT_EQ(report["result"], 1) << report.dump();
  EXPECT_EQ(report["loader_version"], 21);
  ASSERT_TRUE(RestartedInto("HR 1.38"));
  OrvaBSLHost builtIn(nullptr);
  ExpectFlashHolds(builtIn);
  const SimSnapshot now = sim_->Snapshot();
  EXPECT_EQ(now.infoErases, 2u);
  EXPECT_EQ(now.mainErases, 117u);
  EXPECT_TRUE(now.imageComplete);
  EXPECT_THAT(Post(), HasSubstr("Code Good!"));
}

TEST_F(BslFlashE2ETest, FileModeImageProgrammed) {
  // A small HandRead 1.39: code at 0x1100, a table at 0x8000 ending in the
  // version marker, the reset vector at 0x1100.
  std::string text = "@1100\n";
  for (int i = 0; i < 700; ++i) text += (i % 16 == 15) ? "A5\n" : "3C ";
  text += "\n@8000\n01 02 03 04 ";
  for (char c : std::string("ORVA-FW HR 1.39")) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(c));
    text += hex;
  }
  text += "00\n@FFFE\n00 11\nq\n";
  const std::string file = dir_.file("HR 1-39.txt");
  std::ofstream(file) << text;

  StartSim();
  nlohmann::json report = Flash({"--firmware", file});
  ASSERT_EQ(report["result"], 1) << report.dump();
  ASSERT_TRUE(RestartedInto("HR 1.39"));
  OrvaBSLHost image(nullptr);
  ASSERT_EQ(image.BSLLoadTIFile(file), 1);
  ExpectFlashHolds(image);
  EXPECT_THAT(Post(), HasSubstr("Code Good!"));
}

TEST_F(BslFlashE2ETest, RefusedWriteBlockCostsAnAddressResend) {
  // Frames: 'g' 1, information erases 2-3, main erases 4-120, '@' 121, the first 'W' 122.
  SimFaults faults;
  faults.refuseFrame = 122;
  faults.refuseCount = 1;
  StartSim(faults);
  nlohmann::json report = Flash();
  ASSERT_EQ(report["result"], 1) << report.dump();
  ASSERT_TRUE(RestartedInto("HR 1.38"));

  std::vector<std::string> loaderLines;
  for (const TranscriptEntry& e : sim_->Snapshot().transcript) {
    if (e.mode.rfind("loader", 0) == 0 && !e.line.empty() && e.line[0] != 'X') loaderLines.push_back(e.line.substr(0, 6) + e.answer);
  }
  // ... '@1100' accepted, first 'W' refused, '@1100' again, the same 'W' accepted.
  auto w = std::find_if(loaderLines.begin(), loaderLines.end(), [](const std::string& l) { return l[0] == 'W'; });
  ASSERT_NE(w, loaderLines.end());
  ASSERT_GE(loaderLines.end() - w, 3);
  EXPECT_EQ(w[-1].substr(0, 5), "@1100");
  EXPECT_EQ(w[0].back(), '\r');
  EXPECT_NE(w[0].find('-'), std::string::npos);
  EXPECT_EQ(w[1].substr(0, 5), "@1100");
  EXPECT_EQ(w[2].substr(0, 6), w[0].substr(0, 6));
  EXPECT_NE(w[2].find('+'), std::string::npos);
  OrvaBSLHost builtIn(nullptr);
  ExpectFlashHolds(builtIn);
}

TEST_F(BslFlashE2ETest, CancelFromTheHookEndsWithMinus40AndASecondFlashCompletes) {
  StartSim();
  OrvaLog log(dir_.file("host.txt"), kLogMilestone);
  {
    OrvaBSLHost host(&log, EmbeddedFirmwareImage(), &clock_);
    int reports = 0;
    host.SetLoaderProgress([&reports](uint32_t, uint32_t, int32_t stage, char kind) {
      return !(kind == 'W' && stage == 1 && ++reports > 20);
    });
    ASSERT_EQ(host.BSLConnect(sim_->PortName(), 9600, true, 3), 21);
    ASSERT_EQ(host.BSLEraseINFO(0x1000, 2, 128, false), 2);
    ASSERT_EQ(host.BSLEraseFlash(kMainStart, kMainEnd, false), 2);
    EXPECT_EQ(host.BSLSendFirmware(false), kBSLCancelled);
    EXPECT_EQ(host.BSLClose(), 1);
  }
  EXPECT_THAT(ReadWholeFile(dir_.file("host.txt")), HasSubstr("BSLSendFirmware failed with error -40 ("));
  // Without the vectors the instrument does not restart: its loader keeps control.
  EXPECT_THAT(sim_->Snapshot().mode, StartsWith("loader"));
  EXPECT_FALSE(sim_->Snapshot().imageComplete);

  nlohmann::json report = Flash();
  ASSERT_EQ(report["result"], 1) << report.dump();
  ASSERT_TRUE(RestartedInto("HR 1.38"));
  OrvaBSLHost builtIn(nullptr);
  ExpectFlashHolds(builtIn);
}

TEST_F(BslFlashE2ETest, CutCableFailsWithinTheTimeOutsAndASecondFlashCompletes) {
  SimFaults faults;
  faults.cutAfterFrames = 200;  // in the middle of the upload
  StartSim(faults);
  const uint64_t start = clock_.Now();
  nlohmann::json report = Flash();
  EXPECT_LT(report["result"].get<int>(), 0) << report.dump();
  EXPECT_LT(report["steps"]["send_firmware"].get<int>(), 0) << report.dump();
  // Three unanswered attempts of one block and its address at most: well
  // under half a minute, not a hang.
  EXPECT_LT(clock_.Now() - start, 30000u);
  // The report's time is the run's own, on the clock its link keeps.
  EXPECT_NEAR(report["seconds"].get<double>(), (clock_.Now() - start) / 1000.0, 0.5);

  sim_->PowerCycle();  // mends the cable; the loader keeps control
  ASSERT_TRUE(sim_->WaitFor([](const SimSnapshot& s) { return s.mode == "loader-waiting"; }, 3000));
  report = Flash();
  ASSERT_EQ(report["result"], 1) << report.dump();
  ASSERT_TRUE(RestartedInto("HR 1.38"));
  OrvaBSLHost builtIn(nullptr);
  ExpectFlashHolds(builtIn);
}

}  // namespace
