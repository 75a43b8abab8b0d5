// The loader's frame judging and the flash model under it, without a line.
#include <gtest/gtest.h>

#include "bsl_loader.h"
#include "firmware_image.h"
#include "flash_model.h"
#include "instrument_types.h"
#include "test_image.h"
#include "ti_text_writer.h"

namespace {

// The frame must not be empty: pop_back on an empty string is undefined.
std::string Strip(std::string frame) {
  frame.pop_back();  // the carriage return ends the line, it is not part of it
  return frame;
}

class LoaderTest : public ::testing::Test {
 protected:
  FlashModel flash_{InstrumentTypeRow(kTypeHR)};
  BslLoader loader_{flash_};

  FrameOutcome Send(const std::string& frame) { return loader_.HandleFrame(Strip(frame)); }
};

TEST_F(LoaderTest, JudgesFramesByFormAndChecksum) {
  struct Case {
    std::string line;
    std::string answer;
  };
  const std::string good = Strip(AddressFrame('@', 0x1200));
  std::string badSum = good;
  // Swaps the last checksum digit for another valid digit, so the form stays right and the sum
  // alone is wrong.
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  // '+' accepts a frame, '-' rejects a well-formed one, '?' answers one that cannot be read. The
  // BuildFrame rows carry a correct checksum, so their payload or command is what gets them
  // refused. In the 12G0 row, substr(6) skips the '@', four digits and the dot and keeps the old
  // checksum.
  const Case cases[] = {
      {"g.0095", "+21+\r"},
      {"get -ver", "+21+\r"},  // the version request does not insist on its checksum
      {good, "+\r"},
      {badSum, "-\r"},
      {"@1200", "?\r"},                            // no checksum
      {"@1200.12", "?\r"},                         // short checksum
      {"@12G0." + good.substr(6), "?\r"},          // payload not hexadecimal
      {Strip(BuildFrame('@', "123")), "?\r"},      // address of three digits
      {Strip(BuildFrame('W', "12345")), "?\r"},    // not whole words
      {Strip(BuildFrame('V', "FFFF")), "?\r"},     // not 16 vectors
      {Strip(BuildFrame('Z', "1200")), "?\r"},     // no such command
      {"", "?\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(loader_.HandleFrame(c.line).answer, c.answer) << c.line;
  EXPECT_EQ(loader_.writeAddress(), 0x1200u);
}

TEST_F(LoaderTest, WritesWordsLowByteFirstAndAdvances) {
  ASSERT_EQ(Send(AddressFrame('@', 0x1100)).answer, "+\r");
  ASSERT_EQ(Send(BuildFrame('W', "120B")).answer, "+\r");
  ASSERT_EQ(Send(BuildFrame('W', "FFA5")).answer, "+\r");
  // The word 120B is stored as 0B, then 12.
  EXPECT_EQ(flash_.Memory()[0x1100], 0x0B);
  EXPECT_EQ(flash_.Memory()[0x1101], 0x12);
  EXPECT_EQ(flash_.Memory()[0x1102], 0xA5);
  EXPECT_EQ(flash_.Memory()[0x1103], 0xFF);
  // Two words of two bytes each: 0x1100 + 4. The '@' frame is not counted among the write frames.
  EXPECT_EQ(loader_.writeAddress(), 0x1104u);
  EXPECT_EQ(loader_.writeFrames(), 2u);
}

TEST_F(LoaderTest, WritingUnerasedFlashCorrupts) {
  Send(AddressFrame('@', 0x2000));
  Send(BuildFrame('W', "0F0F"));
  Send(AddressFrame('@', 0x2000));
  Send(BuildFrame('W', "F0F0"));  // accepted, but flash can only clear bits
  // 0x0F & 0xF0 leaves no bit set.
  EXPECT_EQ(flash_.Memory()[0x2000], 0x00);
  // Counted by byte: the second frame hit two programmed bytes, while the first one hit erased
  // flash and added nothing.
  EXPECT_EQ(flash_.unerasedWrites(), 2u);
  // Erasing the segment sets its bits to 1 again, so the same word now lands intact. The write
  // address had moved on to 0x2002 and is set anew.
  Send(AddressFrame('X', 0x2000));
  Send(AddressFrame('@', 0x2000));
  Send(BuildFrame('W', "F0F0"));
  EXPECT_EQ(flash_.Memory()[0x2000], 0xF0);
  EXPECT_EQ(flash_.unerasedWrites(), 2u);
}

TEST_F(LoaderTest, ReservedAreaAndOutsideFlashAreRefused) {
  const FrameOutcome erase = Send(AddressFrame('X', 0xFC00));
  EXPECT_EQ(erase.answer, "-\r");
  EXPECT_TRUE(erase.reservedViolation);
  // Four bytes from 0xF9FE: two fit below 0xFA00, two do not. The frame is refused as a whole.
  Send(AddressFrame('@', 0xF9FE));
  const FrameOutcome write = Send(BuildFrame('W', "00000000"));  // runs into 0xFA00
  EXPECT_EQ(write.answer, "-\r");
  EXPECT_TRUE(write.reservedViolation);
  EXPECT_EQ(flash_.Memory()[0xF9FE], 0xFF) << "a refused write writes nothing";
  EXPECT_EQ(loader_.writeAddress(), 0xF9FEu) << "nor does it move the write address";
  // Below the flash the answer is the same '-', so the flag is what tells a breach of the reserved
  // area from a plain bad address.
  const FrameOutcome outside = Send(AddressFrame('X', 0x0200));
  EXPECT_EQ(outside.answer, "-\r");
  EXPECT_FALSE(outside.reservedViolation);
}

TEST(FlashModelTest, ErasesWholeSegmentsOfEachRegion) {
  struct Case {
    uint32_t erase;
    uint32_t firstErased, lastErased;  // inclusive
    const char* what;
  };
  // Main segments are counted from 0x1100, not from multiples of 0x200: 0xF900 is 0x74 segments
  // further on, and its 512 bytes would run to 0xFAFF, so the erase is cut at 0xF9FF. Information
  // segments are 128 bytes.
  const Case cases[] = {
      {0x1010, 0x1000, 0x107F, "the information segment holding the address"},
      {0x1080, 0x1080, 0x10FF, "the second information segment"},
      {0x1100, 0x1100, 0x12FF, "512 bytes of main flash"},
      {0xF900, 0xF900, 0xF9FF, "never past the end of main flash"},
  };
  for (const Case& c : cases) {
    FlashModel flash(InstrumentTypeRow(kTypeHR));
    SyntheticImage everything;
    everything.start = 0x1000;
    // Zeros from 0x1000 up to 0xF9FF make the erased 0xFF bytes stand out.
    everything.bytes.assign(0xFA00 - 0x1000, 0x00);
    everything.vectors.fill(0x1100);
    flash.Program(everything);
    ASSERT_EQ(flash.Erase(c.erase), FlashModel::Result::Done) << c.what;
    const auto& m = flash.Memory();
    // The byte below 0x1000 was not filled with zeros, so it has nothing to show. The same goes
    // for 0xFA00 in the check above the segment.
    if (c.firstErased > 0x1000) {
      EXPECT_EQ(m[c.firstErased - 1], 0x00) << c.what;
    }
    EXPECT_EQ(m[c.firstErased], 0xFF) << c.what;
    EXPECT_EQ(m[c.lastErased], 0xFF) << c.what;
    if (c.lastErased + 1 < 0xFA00) {
      EXPECT_EQ(m[c.lastErased + 1], 0x00) << c.what;
    }
    EXPECT_TRUE(flash.VectorsProgrammed()) << "vectors survive every erase: " << c.what;
  }
}

TEST(FlashModelTest, ExtendedMapErasesAboveTheReservedArea) {
  FlashModel flash(InstrumentTypeRow(kTypeHG9));  // main flash 0x2100-0x1FF00
  EXPECT_EQ(flash.Erase(0xF900), FlashModel::Result::Done);
  EXPECT_EQ(flash.Erase(0xFB00), FlashModel::Result::Reserved);
  EXPECT_EQ(flash.Erase(0x10000), FlashModel::Result::Done);
  EXPECT_EQ(flash.Write(0x10000, {1, 2}), FlashModel::Result::Done);
  EXPECT_EQ(flash.Memory()[0x10001], 2);
}

TEST(FirmwareImageTest, MarkerNeedsItsTerminatorAndMainFlash) {
  FlashModel flash(InstrumentTypeRow(kTypeHR));
  EXPECT_EQ(flash.MarkerVersion(), "");
  EXPECT_FALSE(flash.ImageComplete());
  const std::string cut = "ORVA-FW HR 1.38";  // no NUL: an upload cut short
  flash.Write(0x3000, std::vector<uint8_t>(cut.begin(), cut.end()));
  EXPECT_EQ(flash.MarkerVersion(), "");
  // The text is 15 bytes long, so the NUL goes to 0x300F, right behind it.
  flash.Write(0x3000 + static_cast<uint32_t>(cut.size()), {0x00});
  EXPECT_EQ(flash.MarkerVersion(), "HR 1.38");
  EXPECT_FALSE(flash.ImageComplete()) << "vectors not programmed";
  std::array<uint16_t, 16> vectors{};
  vectors.fill(0xFFFF);
  // One programmed vector is enough beside the marker; the other 15 stay at the erased value.
  vectors[15] = 0x1100;
  flash.SetVectors(vectors);
  EXPECT_TRUE(flash.ImageComplete());
  // A marker in the information flash does not count.
  FlashModel info(InstrumentTypeRow(kTypeHR));
  const std::string marker = std::string("ORVA-FW HR 1.38") + '\0';
  info.Write(0x1000, std::vector<uint8_t>(marker.begin(), marker.end()));
  EXPECT_EQ(info.MarkerVersion(), "");
}

// The search over a window of memory: from 0x10 to 0xFF, without 0x80-0x9F.
TEST(FirmwareImageTest, MarkerSearchTakesTheLastCompleteMarkerInItsWindow) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, std::string>> written;  // address, bytes
    std::string found;
  };
  const std::string nul(1, '\0');
  // The window's last byte counts: "ORVA-FW AB" has 10 bytes, so from 0xF5 its NUL falls on 0xFF,
  // and from 0xF6 the text fills the window and the NUL has no place. The skipped range ends at
  // 0x9F inclusive, which is why the marker at 0xA0 is found.
  const Case cases[] = {
      {"the last complete marker wins", {{0x20, "ORVA-FW A" + nul}, {0x40, "ORVA-FW B" + nul}}, "B"},
      {"a later marker cut short leaves the earlier", {{0x20, "ORVA-FW A" + nul}, {0x40, "ORVA-FW B"}}, "A"},
      {"a marker before the window", {{0x04, "ORVA-FW A" + nul}}, ""},
      {"a marker in the skipped range", {{0x80, "ORVA-FW A" + nul}}, ""},
      {"a marker right after the skipped range", {{0xA0, "ORVA-FW A" + nul}}, "A"},
      {"the terminator on the window's last byte", {{0xF5, "ORVA-FW AB" + nul}}, "AB"},
      {"the terminator past the window", {{0xF6, "ORVA-FW AB"}}, ""},
      {"a marker inside a marker's text", {{0x20, "ORVA-FW ORVA-FW C" + nul}}, "C"},
  };
  for (const Case& c : cases) {
    // The 0xFF filling matters: with zeros a marker cut short would find a terminator.
    std::vector<uint8_t> memory(0x100, 0xFF);
    for (const auto& [address, bytes] : c.written) {
      std::copy(bytes.begin(), bytes.end(), memory.begin() + address);
    }
    EXPECT_EQ(FindMarkerVersion(memory, 0x10, 0xFF, 0x80, 0x9F), c.found) << c.what;
  }
}

TEST(FirmwareImageTest, SyntheticImageIsComplete) {
  FlashModel flash(InstrumentTypeRow(kTypeHR));
  flash.Program(MakeSyntheticImage(0x1100, "HR 1.37"));
  EXPECT_EQ(flash.MarkerVersion(), "HR 1.37");
  EXPECT_TRUE(flash.ImageComplete());
  EXPECT_EQ(flash.Vectors()[15], 0x1100);
}

TEST(TiTextWriterTest, WritesProgrammedRowsAsSections) {
  std::vector<uint8_t> memory(0x10000, 0xFF);
  for (uint32_t a = 0x1100; a < 0x1114; ++a) memory[a] = static_cast<uint8_t>(a);  // 20 bytes: two rows
  // Rows start at multiples of 16, so this byte comes sixth in the row at 0x2000, after five
  // erased ones.
  memory[0x2005] = 0x00;
  memory[0xFFD0] = 0x01;
  memory[0xFFE0] = 0x00;  // right after a programmed row
  memory[0xFFFF] = 0x11;
  const std::string text = WriteTiText(memory);
  EXPECT_EQ(text.substr(0, 6), "@1100\n");
  EXPECT_NE(text.find("\n@2000\nFF FF FF FF FF 00 FF"), std::string::npos);
  EXPECT_NE(text.find("\n@FFD0\n01 FF"), std::string::npos);
  EXPECT_NE(text.find("\n@FFE0\n"), std::string::npos) << "vectors open their own section";
  EXPECT_EQ(text.substr(text.size() - 2), "q\n");
  EXPECT_EQ(ParseTiText(text), ProgrammedBytes(memory));
}

TEST(TiTextWriterTest, FiveDigitAddressesAboveSixtyFourK) {
  std::vector<uint8_t> memory(0x20000, 0xFF);
  // One byte brings its whole row of 16 with it, while the erased rows before it are left out.
  memory[0x10010] = 0x42;
  EXPECT_EQ(WriteTiText(memory), "@10010\n42 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\nq\n");
}

}  // namespace
