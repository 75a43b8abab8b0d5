/*
 * Checks how a version text such as "HR 1.38" becomes an instrument identity, and what the type
 * table and the sensor names give for known, unknown and out-of-range codes. The parsing tests
 * compare the return code and the stored fields; the FillIdentity test skips the text and passes
 * type and version directly. Where it matters whether a field was written or left alone, the
 * identity is first filled with a byte pattern. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "instrument_types.h"

namespace {

struct VersionCase {
  const char* text;
  int32_t result;
  int type;
  uint32_t version;
  int supported;
};

TEST(ParseVersionText, TableOfVersionTexts) {
  // The version is the major number times 100 plus two decimals, so "1.3" counts as 1.30 and gives
  // 130. Neighbouring rows pin the lowest supported version: H8C changes from 0 to 1 between 350
  // and 351. A bare "HR" returns 1 but leaves the type unknown, while an unmatched code returns
  // -30 and still has its version stored.
  const VersionCase cases[] = {
      {"HR 1.38", 1, kTypeHR, 138, 1},
      {"hr 1.38", 1, kTypeHR, 138, 1},
      {"H8C 3.50", 1, kTypeH8C, 350, 0},
      {"H8C 3.51", 1, kTypeH8C, 351, 1},
      {"TL30 1.02", 1, kTypeTL30, 102, 0},
      {"TL30 1.03", 1, kTypeTL30, 103, 1},
      {"TL3 9.99", 1, kTypeTL3, 999, 0},
      {"HB 2.00", 1, kTypeHB, 200, 0},
      {"HR 1.3", 1, kTypeHR, 130, 1},
      {"HR", 1, kTypeUnknown, 0, 0},
      {"XYZ 1.00", -30, kTypeUnknown, 100, 0},
      {"HUMO-XE 2.05", 1, kTypeHUMOXE, 205, 1},
      {"PLOTNODE 1.00", 1, kTypePLOTNODE, 100, 1},
      {"TL3B 1.10", 1, kTypeTL3B, 110, 1},
      {"TL 1.10", -30, kTypeUnknown, 110, 0},  // a prefix of a code is no match
      {"END 1.00", -30, kTypeUnknown, 100, 0},
      // Versions beyond 32 bits saturate instead of wrapping round into a
      // small, plausible one.
      {"HR 21474836.47", 1, kTypeHR, 2147483647, 1},
      {"HR 42949673.00", 1, kTypeHR, 2147483647, 1},
      {"HR 9999999999999.38", 1, kTypeHR, 2147483647, 1},
  };
  for (const VersionCase& c : cases) {
    InstrumentIdentity id;
    // With this fill a field the parser forgets to write holds garbage, not a plausible zero.
    std::memset(&id, 0x5A, sizeof id);
    EXPECT_EQ(ParseVersionText(c.text, &id), c.result) << c.text;
    EXPECT_EQ(id.type, c.type) << c.text;
    EXPECT_EQ(id.version, c.version) << c.text;
    EXPECT_EQ(id.versionSupported, c.supported) << c.text;
    EXPECT_STREQ(id.versionText, c.text);
    EXPECT_STREQ(id.name, InstrumentTypeName(c.type));
  }
}

TEST(ParseVersionText, UnscannableTextLeavesIdentityUntouched) {
  // These return the same -30 as an unmatched code, but here the scan itself fails, so nothing at
  // all may be stored.
  for (const char* text : {"HR x.38", "ABCDEFGHIJKLMNOPQRST 1.00", "HR 1.", ". 1"}) {
    InstrumentIdentity id;
    std::memset(&id, 0x5A, sizeof id);
    InstrumentIdentity before = id;
    EXPECT_EQ(ParseVersionText(text, &id), -30) << text;
    // The byte comparison notices a write to any field; memset and memcmp need InstrumentIdentity
    // to stay trivially copyable.
    EXPECT_EQ(std::memcmp(&id, &before, sizeof id), 0) << text;
  }
}

TEST(ParseVersionText, MissingArguments) {
  InstrumentIdentity id{};
  EXPECT_EQ(ParseVersionText(nullptr, &id), -10);
  EXPECT_EQ(ParseVersionText("", &id), -10);
  EXPECT_EQ(ParseVersionText("HR 1.38", nullptr), -10);
}

TEST(ParseVersionText, LongTextIsCutToTwentyOneCharacters) {
  InstrumentIdentity id{};
  EXPECT_EQ(ParseVersionText("HR 1.38 with a very long build note", &id), 1);
  EXPECT_STREQ(id.versionText, "HR 1.38 with a very l");
}

TEST(FillIdentity, ColumnsAndSpecialRows) {
  InstrumentIdentity id{};
  FillIdentity(kTypeHG9, 205, &id);
  EXPECT_STREQ(id.name, "Hygra 9");
  EXPECT_EQ(id.restartDelayMs, 8000u);
  EXPECT_EQ(id.needsLogin, 1);
  EXPECT_EQ(id.checkBattery, 0);
  EXPECT_EQ(id.mainFlashStart, 0x2100u);
  EXPECT_EQ(id.mainFlashEnd, 0x1FF00u);
  EXPECT_EQ(id.extendedAddressing, 1);
  EXPECT_EQ(id.infoSegmentCount, 3u);
  EXPECT_EQ(id.infoSegmentSize, 64u);
  EXPECT_EQ(id.loaderBaudRate, 57600u);
  EXPECT_EQ(id.rangeCheck, 1);
  EXPECT_EQ(id.lowestVersion, 202u);
  EXPECT_EQ(id.highestVersion, 999u);

  // The same identity is filled again, so each call must replace the previous row's values:
  // rangeCheck goes from 1 to 0 here.
  FillIdentity(kTypeHUMOXE, 100, &id);
  EXPECT_EQ(id.mainFlashStart, 0x8000u);
  EXPECT_EQ(id.mainFlashEnd, 63999u);
  EXPECT_EQ(id.infoSegmentCount, 3u);
  EXPECT_EQ(id.infoSegmentSize, 64u);
  EXPECT_EQ(id.versionSupported, 1);
  EXPECT_EQ(id.rangeCheck, 0);

  FillIdentity(kTypeHR, 138, &id);
  EXPECT_EQ(id.restartDelayMs, 2000u);
  EXPECT_EQ(id.eraseDataAfterUpdate, 1);
  EXPECT_EQ(id.setClockAfterUpdate, 1);
  EXPECT_EQ(id.mainFlashStart, 0x1100u);
  EXPECT_EQ(id.mainFlashEnd, 0xF9FFu);
  EXPECT_EQ(id.infoFlashStart, 0x1000u);
  EXPECT_EQ(id.infoSegmentCount, 2u);
  EXPECT_EQ(id.infoSegmentSize, 128u);
  EXPECT_EQ(id.loaderBaudRate, 9600u);
  EXPECT_EQ(id.versionText[0], '\0');

  // Below the table, its END entry and far beyond it: none may be taken for a real type.
  for (int bad : {-1, 22, 100}) {
    FillIdentity(bad, 138, &id);
    EXPECT_EQ(id.type, kTypeUnknown);
    EXPECT_STREQ(id.name, "UNKNOWN");
    EXPECT_EQ(id.versionSupported, 0);
  }
}

TEST(TypeTable, EndEntryAndVersionFinderPaths) {
  EXPECT_STREQ(InstrumentTypeCode(22), "END");
  EXPECT_STREQ(InstrumentTypeName(22), "END");
  EXPECT_STREQ(InstrumentTypeCode(kTypeHR), "HR");
  EXPECT_STREQ(InstrumentTypeRow(kTypeHR).versionFinderPath, "/versionfinder/HandRead-Firmware.html");
  EXPECT_TRUE(InstrumentTypeRow(kTypeHR).dataLossWarning);
  EXPECT_FALSE(InstrumentTypeRow(kTypeHMINI).dataLossWarning);
  EXPECT_STREQ(InstrumentTypeRow(kTypeHB).versionFinderPath, "");
}

TEST(SensorName, KnownUnknownAndCut) {
  char name[kSensorNameSize];
  SensorName('z', name);
  EXPECT_STREQ(name, "K4A Sensor");
  SensorName(127, name);
  EXPECT_STREQ(name, "HUMO-XE Sensor");
  // 260 does not fit in a byte, so the type must be looked up at full width.
  SensorName(260, name);
  EXPECT_STREQ(name, "SPX Family");
  SensorName('{', name);
  EXPECT_STREQ(name, "Unknown Sensor (type 123)");
  SensorName(4294967295u, name);
  // The text is cut to 31 characters, which costs the closing parenthesis but not the terminator.
  EXPECT_STREQ(name, "Unknown Sensor (type 4294967295");
}

}  // namespace
