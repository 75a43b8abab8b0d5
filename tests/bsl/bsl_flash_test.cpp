// Erasing, uploading and vectors against a scripted loader on a port in
// memory: which frames go out, retries, progress and cancelling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "loader_answers.h"
#include "log_fixture.h"
#include "orva_bsl_host.h"
#include "test_clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One progress report. Stage 1 is work under way and stage 2 the end; the kind is the letter of
// the command, 'X' for erasing and 'W' for uploading.
struct ProgressCall {
  uint32_t total, done;
  int32_t stage;
  char kind;
  bool operator==(const ProgressCall& o) const {
    return std::tie(total, done, stage, kind) == std::tie(o.total, o.done, o.stage, o.kind);
  }
};

// Frames after the connection, without their checksums.
std::vector<std::string> commands(const ScriptedPeer& peer, size_t from) {
  std::vector<std::string> out;
  const auto texts = peer.commands();
  // Cuts at the last dot, where the checksum begins; a unit without a dot is kept whole, since
  // rfind then gives npos.
  for (size_t i = from; i < texts.size(); ++i) out.push_back(texts[i].substr(0, texts[i].rfind('.')));
  return out;
}

// The host is declared after the log, the clock and the peer, so it is destroyed before them. Its
// progress callback records each report in calls_ and can stop the operation through cancelAt_.
class BSLFlashTest : public ::testing::Test {
 protected:
  BSLFlashTest() : logs_(kLogMilestone), host_(&logs_.log, EmbeddedFirmwareImage(), &clock_) {
    host_.SetLoaderProgress([this](uint32_t total, uint32_t done, int32_t stage, char kind) {
      calls_.push_back({total, done, stage, kind});
      // Returning false asks the host to stop. With cancelAt_ at 1 the first report passes and the
      // second stops; at -1 nothing is stopped.
      return !(cancelAt_ >= 0 && static_cast<int>(calls_.size()) > cancelAt_);
    });
  }

  void connect(bool progress) {
    ASSERT_EQ(host_.BSLConnect(peer_.port(), 9600, progress, 3), 123);
    // Remembers how many units the connect took, so that sent() shows only what the operation
    // under test sends.
    connected_ = peer_.commands().size();
  }
  std::vector<std::string> sent() const { return commands(peer_, connected_); }
  void loadImage(const std::string& content) {
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the host loads it in place of the embedded image.
    std::ofstream(dir_.file("image.txt"), std::ios::binary) << content;
    ASSERT_EQ(host_.BSLLoadTIFile(dir_.file("image.txt")), kBSLOk);
  }
  std::string logText() const { return logs_.logText(); }

  LogFixture logs_;
  const TempDir& dir_ = logs_.dir;
  RecordingVirtualClock clock_;
  ScriptedPeer peer_ = LoaderPeer(clock_);
  OrvaBSLHost host_;
  size_t connected_ = 0;
  std::vector<ProgressCall> calls_;
  int cancelAt_ = -1;
};

TEST_F(BSLFlashTest, EraseInfoSegments) {
  connect(false);
  // Segments follow each other by the given size: 0x1000, then 0x1000 + 128 = 0x1080. The result 2
  // does not count them, as the erase of 117 segments below returns 2 as well.
  EXPECT_EQ(host_.BSLEraseINFO(0x1000, 2, 128, false), 2);
  EXPECT_THAT(sent(), ElementsAre("X1000", "X1080"));
  EXPECT_THAT(logText(), HasSubstr("BSLEraseINFO successful: 2 segments @ 1100 ("));
  // With no segments to erase nothing is sent, and the result is 1 instead of 2.
  EXPECT_EQ(host_.BSLEraseINFO(0x1000, 0, 128, false), 1);
  EXPECT_EQ(sent().size(), 2u);
}

TEST_F(BSLFlashTest, EraseMainFlashReportsEveryTenSegments) {
  connect(true);
  EXPECT_EQ(host_.BSLEraseFlash(0x1100, 0xF9FF, false), 2);
  const auto frames = sent();
  // Main segments are 0x200 apart: from 0x1100 to 0xF900 that is 116 steps and so 117 frames,
  // while the reports give 116 as the total.
  ASSERT_EQ(frames.size(), 117u);
  EXPECT_EQ(frames.front(), "X1100");
  EXPECT_EQ(frames.back(), "XF900");
  ASSERT_EQ(calls_.size(), 13u);  // segments 1, 11, ... 111, then the end
  EXPECT_EQ(calls_[0], (ProgressCall{116, 0, 1, 'X'}));
  EXPECT_EQ(calls_[1], (ProgressCall{116, 10, 1, 'X'}));
  EXPECT_EQ(calls_[12], (ProgressCall{116, 116, 2, 'X'}));
  EXPECT_THAT(logText(), HasSubstr("BSLEraseFlash successful: segment 1100 to F9FF ("));
}

TEST_F(BSLFlashTest, EraseSkipsTheReservedArea) {
  connect(false);
  // A start inside the reserved area is refused outright, whereas an erase that only runs across
  // the area leaves it out.
  EXPECT_EQ(host_.BSLEraseFlash(0xFC00, 0x10000, true), kBSLOutOfRange);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(host_.BSLEraseFlash(0xF800, 0x10400, true), 2);
  // The segments at 0xFA00, 0xFC00 and 0xFE00 are passed over, and 0x10400 is the end and not
  // erased itself. The last argument widens addresses to five digits, hence the leading 0 in
  // "X0F800".
  EXPECT_THAT(sent(), ElementsAre("X0F800", "X10000", "X10200"));
  EXPECT_TRUE(calls_.empty());  // progress flag off
}

TEST_F(BSLFlashTest, CancelDuringEraseEndsWithMinus40) {
  connect(true);
  cancelAt_ = 1;
  EXPECT_EQ(host_.BSLEraseFlash(0x1100, 0xF9FF, false), kBSLCancelled);
  // The second report comes before the 11th segment is sent, so stopping there leaves exactly 10
  // frames.
  EXPECT_EQ(sent().size(), 10u);
  EXPECT_THAT(logText(), HasSubstr("BSLEraseFlash failed with error -40 ("));
}

TEST_F(BSLFlashTest, SectionsAreSentInBlocksOf256Bytes) {
  // 300 bytes = 600 characters: blocks of 512 and 88, the second one
  // following without a new address.
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "11 ";
  loadImage("@1200\n" + bytes + "\n@2000\nAB CD\n@FFFE\n00 11\nq");
  connect(true);
  // Only the sections at 0x1200 and 0x2000 go out; the one at 0xFFFE holds the vectors, which
  // BSLSendVectors sends on its own.
  EXPECT_EQ(host_.BSLSendFirmware(false), 2);
  const auto frames = sent();
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0], "@1200");
  EXPECT_EQ(frames[1], "W" + std::string(512, '1'));
  EXPECT_EQ(frames[2], "W" + std::string(88, '1'));
  EXPECT_EQ(frames[3], "@2000");
  // Data goes out as words with their two bytes swapped, so "AB CD" becomes "CDAB".
  EXPECT_EQ(frames[4], "WCDAB");
  EXPECT_THAT(logText(), HasSubstr("BSLSendAddress (01200) successful"));
  EXPECT_THAT(logText(), HasSubstr("BSLSendFirmware successful ("));
  // A report at character 0 and 512 (inside the first block), and the end.
  const uint32_t length = host_.imageLength();
  EXPECT_THAT(calls_, ElementsAre(ProgressCall{length, 0, 1, 'W'}, ProgressCall{length, 512, 1, 'W'},
                                  ProgressCall{length, length, 2, 'W'}));
}

TEST_F(BSLFlashTest, FiveDigitAddressesKeepTheFirstDigit) {
  loadImage("@1200\n01 02\n@1FF00\n03 04\n@FFFE\n00 11\nq");
  connect(false);
  EXPECT_EQ(host_.BSLSendFirmware(true), 2);
  EXPECT_THAT(sent(), ElementsAre("@01200", "W0201", "@1FF00", "W0403"));
}

// Each repeat of a refused block starts with its address again, so two refusals cost two extra
// pairs of frames. The third attempt is the last one that connect() allows.
TEST_F(BSLFlashTest, RefusedBlockCostsAnAddressResend) {
  loadImage("@1200\n01 02\n@FFFE\n00 11\nq");
  connect(false);
  int refusals = 0;
  peer_.setResponder([&refusals](const std::string& unit) {
    if (unit[0] == 'W' && refusals < 2) {
      ++refusals;
      return std::string("-\r");
    }
    return WorkingLoaderAnswer(unit);
  });
  EXPECT_EQ(host_.BSLSendFirmware(false), 2);
  EXPECT_THAT(sent(), ElementsAre("@1200", "W0201", "@1200", "W0201", "@1200", "W0201"));
}

TEST_F(BSLFlashTest, RefusedLaterBlockGoesBackToItsOwnStart) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "11 ";
  loadImage("@1200\n" + bytes + "\n@FFFE\n00 11\nq");
  connect(false);
  int blocks = 0;
  peer_.setResponder([&blocks](const std::string& unit) {
    // Only 'W' frames are counted, so the second block is refused once and accepted when it comes
    // back as the third.
    if (unit[0] == 'W' && ++blocks == 2) return std::string("-\r");  // the block at 0x1300
    return WorkingLoaderAnswer(unit);
  });
  EXPECT_EQ(host_.BSLSendFirmware(false), 2);
  // The first block holds 256 bytes, so the second starts at 0x1200 + 0x100 = 0x1300. Only that
  // block is repeated, not the whole section.
  EXPECT_THAT(sent(), ElementsAre("@1200", "W" + std::string(512, '1'), "W" + std::string(88, '1'), "@1300",
                                  "W" + std::string(88, '1')));
}

TEST_F(BSLFlashTest, EraseAddressesNeverWrap) {
  connect(false);
  // Stepping past the top of the address space ends the erase.
  EXPECT_EQ(host_.BSLEraseFlash(0xFFFFFC00, 0xFFFFFFFF, true), 2);
  EXPECT_THAT(sent(), ElementsAre("XFFFFFC00", "XFFFFFE00"));
  // Information segments that would run past it are not erased at all.
  EXPECT_EQ(host_.BSLEraseINFO(0xFFFFFF00, 2, 0x100, true), kBSLOutOfRange);
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_THAT(logText(), HasSubstr("BSLEraseINFO failed with error -11 ("));
}

TEST_F(BSLFlashTest, RetriesPauseBetweenAttempts) {
  connect(false);
  peer_.setResponder([](const std::string& unit) {
    return unit[0] == 'X' ? std::string("-\r") : WorkingLoaderAnswer(unit);
  });
  // Drops the pauses of the connect, so that the list below holds only those of the erase.
  clock_.clear();
  EXPECT_EQ(host_.BSLEraseINFO(0x1000, 2, 128, false), kBSLRefused);
  EXPECT_THAT(sent(), ElementsAre("X1000", "X1000", "X1000"));  // the first segment's failure ends it
  // One pause for each refused attempt, including the last.
  EXPECT_THAT(clock_.pauses(), ElementsAre(175u, 175u, 175u));
  clock_.clear();
  peer_.setResponder(WorkingLoaderAnswer);
  EXPECT_EQ(host_.BSLSendVectors(), 1);
  EXPECT_THAT(clock_.pauses(), ElementsAre(50u));
}

TEST_F(BSLFlashTest, BlockRefusedEveryTimeFailsTheUpload) {
  loadImage("@1200\n01 02\n@FFFE\n00 11\nq");
  connect(false);
  peer_.setResponder([](const std::string& unit) {
    return unit[0] == 'W' ? std::string("-\r") : WorkingLoaderAnswer(unit);
  });
  EXPECT_EQ(host_.BSLSendFirmware(false), kBSLRefused);
  // After the third refusal the upload ends; the address is not sent a fourth time.
  EXPECT_THAT(sent(), ElementsAre("@1200", "W0201", "@1200", "W0201", "@1200", "W0201"));
  EXPECT_THAT(logText(), HasSubstr("BSLSendFirmware failed with error -1 ("));
}

// The closing report shows the full length even though the upload was cut short, so only the
// return value tells whether it succeeded.
TEST_F(BSLFlashTest, CancelDuringUploadStillReportsTheEnd) {
  connect(true);
  cancelAt_ = 3;  // the fourth report says stop
  EXPECT_EQ(host_.BSLSendFirmware(false), kBSLCancelled);
  ASSERT_EQ(calls_.size(), 5u);
  EXPECT_EQ(calls_[3].stage, 1);
  EXPECT_EQ(calls_.back(), (ProgressCall{119562, 119562, 2, 'W'}));
  EXPECT_THAT(logText(), HasSubstr("BSLSendFirmware failed with error -40 ("));
}

TEST_F(BSLFlashTest, VectorsFrameWaitsForPlus) {
  loadImage("@1200\n01 02\n@FFFE\n00 11\nq");
  connect(false);
  EXPECT_EQ(host_.BSLSendVectors(), 1);
  const auto texts = peer_.commands();
  const std::string frame = texts.back() + "\r";
  // 'V', 64 digits, the dot, four checksum digits and the carriage return, which the peer had
  // removed, make 71.
  EXPECT_EQ(frame.size(), 71u);
  // The image fills only the last of 16 vectors, "00 11" swapped to 1100; the other 15 go out as
  // FFFF, which makes the 60 F's.
  EXPECT_EQ(frame.substr(0, 65), "V" + std::string(60, 'F') + "1100");
  EXPECT_THAT(logText(), HasSubstr("BSLSendVectors successful"));
}

// The retry count is checked before the link. It stays set after a close, so the later calls get
// as far as finding the link gone.
TEST_F(BSLFlashTest, OperationsNeedAConnection) {
  EXPECT_EQ(host_.BSLSendVectors(), kBSLNoAttempt);  // retries are set by BSLConnect
  EXPECT_THAT(logText(), HasSubstr("BSLSendVectors failed with error -22"));
  connect(false);
  host_.BSLClose();
  EXPECT_EQ(host_.BSLSendAddress(0x1100, false), kBSLNotConnected);
  EXPECT_EQ(host_.BSLEraseINFO(0x1000, 2, 128, false), kBSLNotConnected);
  EXPECT_EQ(host_.BSLSendFirmware(false), kBSLNotConnected);
  EXPECT_THAT(logText(), HasSubstr("BSLSendAddress (01100) failed with error -21"));
}

}  // namespace
