// The built-in firmware image: its check at construction, the figures the
// application derives from it, and agreement with its TI-Text source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image_bytes.h"
#include "orva_bsl_host.h"
#include "temp_dir.h"

namespace {

constexpr uint32_t kMainFlashStart = 0x1100;
constexpr uint32_t kMainFlashEnd = 0xF9FF;

TEST(BuiltInImage, PassesItsCheckWithTheDocumentedFigures) {
  OrvaBSLHost host(nullptr);
  EXPECT_EQ(host.constructorResult(), 0);
  // Pinned figures: a new built-in image needs the length and texts here changed with it.
  EXPECT_EQ(host.imageLength(), 119562u);
  EXPECT_EQ(host.description(), "HR 1.38 for hardware 'A' & 'B'");
  EXPECT_EQ(host.instrumentType(), 14);
  EXPECT_EQ(host.firmwareVersion(), 0);
  EXPECT_FALSE(host.imageFromFile());
  EXPECT_FLOAT_EQ(35328.0f / static_cast<float>(host.imageLength()), 0.2954785f);
  // The text ends in a NUL exactly at its stated length, so it can be used as a C string without
  // losing anything.
  EXPECT_EQ(std::strlen(host.imageText()), host.imageLength());
}

TEST(BuiltInImage, LiesInMainFlashAndCarriesTheVersionMarker) {
  OrvaBSLHost host(nullptr);
  const MemoryBytes bytes = ImageTextBytes(host.imageText());
  ASSERT_FALSE(bytes.empty());
  EXPECT_GE(bytes.begin()->first, kMainFlashStart);
  EXPECT_LE(bytes.rbegin()->first, kMainFlashEnd);

  // The explicit length 16 keeps the final NUL, which is part of the marker; built from the
  // literal alone the string would stop after 15 characters.
  const std::string marker("ORVA-FW HR 1.38\0", 16);
  std::string tail;
  // The map is ordered by address, so its last sixteen entries are the highest bytes of the image.
  for (auto it = std::prev(bytes.end(), static_cast<long>(marker.size())); it != bytes.end(); ++it) {
    tail += static_cast<char>(it->second);
  }
  EXPECT_EQ(tail, marker);

  // Entry 15 is the last of the vector table, the reset vector at 0xFFFE. It must point at a byte
  // the image really programs.
  const uint32_t reset = host.vectors()[15];
  EXPECT_TRUE(bytes.count(reset)) << std::hex << reset;
}

TEST(BuiltInImage, CorruptTextFailsTheCheck) {
  const BuiltInImage& good = EmbeddedFirmwareImage();
  std::string changed(good.text, good.length);
  // Swapping one digit leaves the length as it was, so only a check of the contents can notice it.
  changed[1000] = changed[1000] == '0' ? '1' : '0';
  std::string shorter(good.text, good.length - 4);

  for (const std::string* text : {&changed, &shorter}) {
    BuiltInImage bad = good;
    bad.text = text->c_str();
    // The stated length is made to match the shortened text, so a comparison of the two lengths
    // alone would not find the four missing characters.
    bad.length = text->size();
    OrvaBSLHost host(nullptr, bad);
    EXPECT_EQ(host.constructorResult(), kBSLBadBuiltInImage);
    // A failed check is reported through constructorResult only; the host still hands out the text
    // it was given.
    EXPECT_EQ(std::string(host.imageText()), *text);
  }
}

TEST(BuiltInImage, EqualsItsTITextSourceReadByTheHost) {
  TempDir dir;
  OrvaLog log(dir.file("e.txt"), kLogSilent);
  OrvaBSLHost builtIn(&log);
  OrvaBSLHost fromFile(&log);
  // Both hosts start with the built-in image; this load replaces the one in fromFile, so the
  // comparisons below are between two separate sources.
  ASSERT_EQ(fromFile.BSLLoadTIFile(ORVA_FIRMWARE_FILE), kBSLOk);
  EXPECT_EQ(std::string(fromFile.imageText()), std::string(builtIn.imageText()));
  EXPECT_EQ(0, std::memcmp(fromFile.vectors(), builtIn.vectors(), kVectorCount * sizeof(uint32_t)));
  EXPECT_EQ(fromFile.description(), "HR-1.38");
  EXPECT_EQ(fromFile.instrumentType(), 14);
  // A file load yields version 138, whereas the built-in image reports 0.
  EXPECT_EQ(fromFile.firmwareVersion(), 138);
}

}  // namespace
