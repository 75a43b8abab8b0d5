// The type table's columns that drive erasing and programming, pinned row by
// row: a wrong figure here erases or writes the wrong flash of an instrument.
#include <gtest/gtest.h>

#include <iterator>

#include "instrument_types.h"

namespace {

// The expected values are written out here instead of being taken from the table under test, so an
// accidental edit there fails. An intended change has to be made in both places.
struct LoaderRow {
  int type;
  uint32_t restartDelayMs;
  bool postInit;
  bool calibrationNotice;
  // Types 15, 16 and 21 end above 0xFFFF. They are also the rows with extendedAddressing set,
  // since an address such as 0x1FF00 does not fit in 16 bits.
  uint32_t mainFlashStart, mainFlashEnd;
  bool extendedAddressing;
  // Start, count and size together give the extent: 2 segments of 128 bytes from 0x1000 cover
  // 0x1000 to 0x10FF, right below a main flash starting at 0x1100, while 3 segments of 64 bytes
  // end at 0x10BF.
  uint32_t infoFlashStart, infoSegmentCount, infoSegmentSize;
  uint32_t loaderBaudRate;
};

// clang-format off
constexpr LoaderRow kRows[] = {
    // type restart post  calib  main flash          20-bit info flash          baud
    {0,  7000, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {1,  1000, true,  false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {2,  1000, true,  false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {3,  6000, true,  false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {4,  6000, true,  false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {5,  4000, true,  false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {6,  8500, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {7,  7000, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {8,  3000, false, true,  0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {9,  7000, false, true,  0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {10, 1000, false, false, 0x8000, 0xF9FF,  false, 0x1000, 3, 64,  9600},
    {11, 2000, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {12, 2000, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {13, 7000, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {14, 2000, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {15, 8000, false, false, 0x2100, 0x1FF00, true,  0x1000, 3, 64,  57600},
    {16, 8000, false, false, 0x5C00, 0x3BFFF, true,  0x1800, 3, 128, 57600},
    {17, 2000, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {18, 6000, true,  false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {19, 6000, true,  false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {20, 2000, false, false, 0x1100, 0xF9FF,  false, 0x1000, 2, 128, 9600},
    {21, 6000, true,  false, 0x2100, 0x1FF00, true,  0x1000, 3, 64,  57600},
};
// clang-format on

TEST(LoaderMemoryMaps, EveryTypeRowAndTheIdentityBuiltFromIt) {
  // A type added to the table without a row here stops the build, so no type can go untested
  // unnoticed.
  static_assert(std::size(kRows) == kInstrumentTypeCount);
  for (const LoaderRow& want : kRows) {
    // The trace adds the type number to each failure below, which would otherwise name only the
    // field. The checks are EXPECTs, so one run lists every wrong column of every type.
    SCOPED_TRACE(::testing::Message() << "type " << want.type);
    const InstrumentTypeInfo& row = InstrumentTypeRow(want.type);
    EXPECT_EQ(row.restartDelayMs, want.restartDelayMs);
    EXPECT_EQ(row.postInit, want.postInit);
    EXPECT_EQ(row.calibrationNotice, want.calibrationNotice);
    EXPECT_EQ(row.mainFlashStart, want.mainFlashStart);
    EXPECT_EQ(row.mainFlashEnd, want.mainFlashEnd);
    EXPECT_EQ(row.extendedAddressing, want.extendedAddressing);
    EXPECT_EQ(row.infoFlashStart, want.infoFlashStart);
    EXPECT_EQ(row.infoSegmentCount, want.infoSegmentCount);
    EXPECT_EQ(row.infoSegmentSize, want.infoSegmentSize);
    EXPECT_EQ(row.loaderBaudRate, want.loaderBaudRate);

    // The update takes the map from the identity: it must carry the same.
    InstrumentIdentity identity{};
    // The identity starts zeroed, so a field that FillIdentity forgets to copy shows up as 0 or
    // false against any row that wants something else. Since each row is checked this way, a
    // forgotten postInit is caught by type 1 even though type 0 expects false. A new column needs
    // a check in both halves of this loop.
    FillIdentity(want.type, 100, &identity);
    EXPECT_EQ(identity.restartDelayMs, want.restartDelayMs);
    EXPECT_EQ(identity.postInit, want.postInit);
    EXPECT_EQ(identity.calibrationNotice, want.calibrationNotice);
    EXPECT_EQ(identity.mainFlashStart, want.mainFlashStart);
    EXPECT_EQ(identity.mainFlashEnd, want.mainFlashEnd);
    EXPECT_EQ(identity.extendedAddressing, want.extendedAddressing);
    EXPECT_EQ(identity.infoFlashStart, want.infoFlashStart);
    EXPECT_EQ(identity.infoSegmentCount, want.infoSegmentCount);
    EXPECT_EQ(identity.infoSegmentSize, want.infoSegmentSize);
    EXPECT_EQ(identity.loaderBaudRate, want.loaderBaudRate);
  }
}

}  // namespace
