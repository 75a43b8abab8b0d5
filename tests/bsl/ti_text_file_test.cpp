// Loading TI-Text files into the host's image, the dump it writes, and what
// a firmware file's name sets.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <ostream>
#include <string>

#include "orva_bsl_host.h"
#include "temp_dir.h"

namespace {

// Writes small TI-Text files to a temporary folder, loads them into an OrvaBSLHost and compares
// what the host then holds: image text, vectors, name data and log. Content goes from string to
// file to BSLLoadTIFile, and comes back through the accessors or as a dump from BSLWriteTIFile.
// Accepted and refused files come from parameter tables on one shared fixture. The refusal test
// needs a good load first, since it checks that a bad file leaves the earlier image as it was. A
// vector that no file sets reads as 0xFFFF.
constexpr uint32_t kBlank = 0xFFFF;
// A vector section that sets only the last vector (0xFFFE) to 0xFA00.
const std::string kResetVector = "@FFFE\n00 FA\n";

// Binary mode keeps CR and LF bytes exactly as given. The stream is a temporary, so it is flushed
// and closed before the function returns and the loader sees the whole file.
void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Returns a copy, so a table taken before a load can be compared with the host's table after it.
std::array<uint32_t, kVectorCount> vectorsOf(const OrvaBSLHost& host) {
  std::array<uint32_t, kVectorCount> v{};
  std::copy(host.vectors(), host.vectors() + kVectorCount, v.begin());
  return v;
}

// The table starts at 0xFFE0 with two bytes per vector, so 0xFFFE is index (0xFFFE - 0xFFE0) / 2 =
// 15.
std::array<uint32_t, kVectorCount> onlyReset(uint32_t reset) {
  std::array<uint32_t, kVectorCount> v;
  v.fill(kBlank);
  v[15] = reset;
  return v;
}

// Member order matters: log_ is built from a path in dir_, and host_ takes the address of log_.
// Members are built in declaration order and destroyed in reverse, so the log outlives the host.
class TITextFileTest : public ::testing::Test {
 protected:
  TITextFileTest() : log_(dir_.file("error.txt"), kLogDetail), host_(&log_) {}

  // The name is part of the input, because a successful load also sets description, type and
  // version from it.
  int32_t load(const std::string& name, const std::string& content) {
    writeFile(dir_.file(name), content);
    return host_.BSLLoadTIFile(dir_.file(name));
  }
  std::string logText() const { return ReadWholeFile(dir_.file("error.txt")); }

  TempDir dir_;
  OrvaLog log_;
  OrvaBSLHost host_;
};

struct LoadCase {
  const char* name;
  std::string content;
  std::string imageText;  // expected on success
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class TITextAccepted : public TITextFileTest, public ::testing::WithParamInterface<LoadCase> {};

// Each accepted case includes kResetVector and no other vector data, so one expected table serves
// them all.
TEST_P(TITextAccepted, BuildsImageText) {
  const LoadCase& c = GetParam();
  ASSERT_EQ(load("TL3B 2-01.txt", c.content), kBSLOk);
  EXPECT_EQ(std::string(host_.imageText()), c.imageText);
  EXPECT_EQ(host_.imageLength(), c.imageText.size());
  EXPECT_EQ(vectorsOf(host_), onlyReset(0xFA00));
  EXPECT_TRUE(host_.imageFromFile());
  EXPECT_NE(logText().find("BSLLoadTIFile loaded file "), std::string::npos);
}

// Bytes are low byte first and the image text holds words: 0B 12 becomes 120B, and a lone A5 is
// filled up to FFA5. Digits keep their case, and section addresses are written with five digits.
// Vector sections go to the table and not to the text. Sections starting at FA00 and FC00 are
// dropped, while those starting just outside, at F9FE and FDFF, stay.
INSTANTIATE_TEST_SUITE_P(
    Files, TITextAccepted,
    ::testing::Values(
        LoadCase{"OddByteCountCompletedWithBlank", "@1100\n0B 12 A5\n" + kResetVector + "q\n", "@01100120BFFA5"},
        LoadCase{"ReservedSectionDropped", "@FC00\n11 22\n@1100\n0B 12\n" + kResetVector + "q\n", "@01100120B"},
        LoadCase{"ReservedAreaStartDropped", "@FA00\n11 22\n@F9FE\n0B 12\n" + kResetVector + "q\n", "@0F9FE120B"},
        LoadCase{"SectionAtFDFFKept", "@FDFF\n11 22\n" + kResetVector + "q\n", "@0FDFF2211"},
        LoadCase{"BytesOverLinesLowerCaseCrAndTabs", "@1100\r\n0b\t12\r\n a5 \r\n" + kResetVector + "q\r\n",
                 "@01100120bFFa5"},
        LoadCase{"TokensOfSeveralBytes", "@1100\n0B12A5\n" + kResetVector + "q\n", "@01100120BFFA5"},
        LoadCase{"LowerCaseAddressAndBlanksBeforeIt", "@ 1a00\n01 02\n" + kResetVector + "q", "@01A000201"},
        LoadCase{"FiveDigitAddress", "@1FF00\n01 02 03 04\n" + kResetVector + "q", "@1FF0002010403"},
        LoadCase{"SectionsAfterQIgnored", "@1100\n01 02\n" + kResetVector + "q\n@2000\n11 22\n", "@011000201"},
        LoadCase{"EmptySectionKeepsItsHeader", "@1100\n@1200\n01 02\n" + kResetVector + "q", "@01100@012000201"},
        LoadCase{"VectorSectionOnly", kResetVector + "q", ""},
        LoadCase{"TextAfterHeaderAddressIgnored", "@1100 ; code\n01 02\n" + kResetVector + "q", "@011000201"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::string content;
  bool logged;  // refusals after the first look at the file are logged
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class TITextRefused : public TITextFileTest, public ::testing::WithParamInterface<RefusedCase> {};

// The first load gives a failure something to spoil: image, one vector, and type 14 with version
// 140 from its name. The second name would give other values, so a name parsed before the content
// is accepted would show up here.
TEST_P(TITextRefused, KeepsPreviousImageWhole) {
  const RefusedCase& c = GetParam();
  ASSERT_EQ(load("HR 1-40.txt", "@2000\nAA BB\n@FFE0\n01 02\nq"), kBSLOk);
  const std::string text = host_.imageText();
  const auto vectors = vectorsOf(host_);
  const std::string logBefore = logText();

  EXPECT_EQ(load("TL3 9-99.txt", c.content), kBSLBadFile);

  EXPECT_EQ(std::string(host_.imageText()), text);
  EXPECT_EQ(host_.imageLength(), text.size());
  EXPECT_EQ(vectorsOf(host_), vectors);
  EXPECT_EQ(host_.description(), "HR 1.40");
  EXPECT_EQ(host_.instrumentType(), 14);
  EXPECT_EQ(host_.firmwareVersion(), 140);
  // The log grows at its end, so cutting off the earlier length leaves just what the second load
  // wrote. Comparing booleans also fails a case that logs when it should be silent.
  const std::string added = logText().substr(logBefore.size());
  EXPECT_EQ(added.find("is not a valid TI-Text file") != std::string::npos, c.logged) << added;
}

// The first four cases are refused without a log line: no '@' at the very start, or no q. The long
// run of zeros is 17 * 6 = 102 digits, or 51 bytes, where the table holds 32. In the last case
// FFFC covers two vectors, so FFFE is set twice, which is refused even though both values are
// FA00.
INSTANTIATE_TEST_SUITE_P(
    Files, TITextRefused,
    ::testing::Values(RefusedCase{"Empty", "", false},
                      RefusedCase{"ByteOrderMarkFirst", "\xEF\xBB\xBF@1100\n01 02\n" + kResetVector + "q", false},
                      RefusedCase{"BlankLineFirst", "\n@1100\n01 02\n" + kResetVector + "q", false},
                      RefusedCase{"NoQ", "@1100\n01 02\n" + kResetVector, false},
                      RefusedCase{"NoVectorSection", "@1100\n01 02\nq\n", true},
                      RefusedCase{"PartialVectorWord", "@FFFE\n00\nq", true},
                      RefusedCase{"VectorsRunPastTable", "@FFFE\n00 FA 01 02\nq", true},
                      RefusedCase{"MoreThanSixteenVectors", "@FFE0\n" + std::string(17 * 6, '0') + "\nq", true},
                      RefusedCase{"AddressAboveFiveDigits", "@100000\n01 02\n" + kResetVector + "q", true},
                      RefusedCase{"NoAddress", "@\n01 02\n" + kResetVector + "q", true},
                      RefusedCase{"AddressNotHex", "@zz\n01 02\n" + kResetVector + "q", true},
                      RefusedCase{"HeaderWithoutLineFeed", "@1100 01 02 " + kResetVector + "q", true},
                      RefusedCase{"LastHeaderWithoutLineFeed", kResetVector + "@1100q", true},
                      // A byte is a token of its own: digits no longer run on
                      // across blanks and line ends.
                      RefusedCase{"OneDigitToken", "@1100\n0B 1\n" + kResetVector + "q\n", true},
                      RefusedCase{"ByteSplitOverTwoLines", "@1100\n0b 1\n2 a5\n" + kResetVector + "q\n", true},
                      RefusedCase{"CommentInData", "@1100\n01 02 ; start\n" + kResetVector + "q\n", true},
                      RefusedCase{"TwoVectorSectionsOnOneVector", "@1100\n01 02\n@FFFC\n00 FA 00 FA\n" + kResetVector + "q\n", true}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(TITextFileTest, FullVectorTable) {
  std::string vectors = "@FFE0\n";
  // Vector i has the bytes 0d 1d with d = i % 10, which keeps the digits decimal. For i = 13 that
  // is 03 13, read as 0x1313 - 0x10 = 0x1303, the same as 0x1000 + 0x101 * 3.
  for (int i = 0; i < 16; ++i) vectors += "0" + std::to_string(i % 10) + " 1" + std::to_string(i % 10) + " ";
  ASSERT_EQ(load("v.txt", "@1100\n01 02\n" + vectors + "\nq"), kBSLOk);
  const auto v = vectorsOf(host_);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v[i], 0x1000u + 0x101u * (i % 10)) << i;
}

// The return value is the negated errno while the log shows it positive: 2 is ENOENT and 21 is
// EISDIR on Linux. Neither failure touches constructorResult or marks the image as coming from a
// file.
TEST_F(TITextFileTest, UnreadableFileGivesNegatedErrno) {
  EXPECT_EQ(host_.BSLLoadTIFile(dir_.file("missing.txt")), -ENOENT);
  EXPECT_NE(logText().find("BSLLoadTIFile got error 2 trying to open datafile "), std::string::npos);
  EXPECT_EQ(host_.constructorResult(), 0);
  EXPECT_FALSE(host_.imageFromFile());
  // A folder is no file: the system's own error, not "out of memory".
  EXPECT_EQ(host_.BSLLoadTIFile(dir_.path().string()), -EISDIR);
  EXPECT_NE(logText().find("BSLLoadTIFile got error 21 trying to open datafile " + dir_.path().string()),
            std::string::npos);
  EXPECT_FALSE(host_.imageFromFile());
}

TEST_F(TITextFileTest, DumpKeepsWordGroupsSixteenBytesPerLine) {
  // 20 bytes in the first section: one full line of 32 characters, then 8,
  // then the next section's marker directly after them.
  std::string first = "@1100\n";
  for (int i = 0; i < 20; ++i) first += (i < 10 ? "0" : "1") + std::to_string(i % 10) + " ";
  ASSERT_EQ(load("d.txt", first + "\n@1200\nAA BB\n@FFE0\n01 02\n@FFFE\n00 11\nq"), kBSLOk);
  ASSERT_EQ(host_.BSLWriteTIFile(dir_.file("dump.txt")), kBSLOk);
  // The two vector sections come out as one full table from FFE0: 0201 first, 1100 last and FFFF
  // in the fourteen gaps. Its header has four digits, unlike the five of the other sections.
  EXPECT_EQ(ReadWholeFile(dir_.file("dump.txt")),
            "@01100\n"
            "01000302050407060908111013121514\n"
            "17161918@01200\n"
            "BBAA\n"
            "@FFE0\n"
            "0201FFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFF1100\n");
  EXPECT_NE(logText().find("BSLWriteTIFile wrote file "), std::string::npos);
}

TEST_F(TITextFileTest, DumpOfBuiltInImageAndCreateFailure) {
  ASSERT_EQ(host_.BSLWriteTIFile(dir_.file("builtin.txt")), kBSLOk);
  const std::string dump = ReadWholeFile(dir_.file("builtin.txt"));
  // Searching backwards from position 0 can match only there, so this tests how the dump begins.
  EXPECT_EQ(dump.rfind("@01100\n", 0), 0u);
  EXPECT_EQ(dump.find('\r'), std::string::npos);
  EXPECT_EQ(dump.substr(dump.size() - 5), "1100\n");  // the reset vector ends the dump
  EXPECT_NE(dump.find("\n@FFE0\n"), std::string::npos);

  EXPECT_EQ(host_.BSLWriteTIFile(dir_.file("no/such/folder.txt")), -ENOENT);
  EXPECT_NE(logText().find("BSLWriteTIFile got error 2 trying to open datafile "), std::string::npos);
}

struct NameCase {
  std::string path;
  std::string description;
  int type;
  int32_t version;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.path; }

class FirmwareFileNames : public ::testing::TestWithParam<NameCase> {};

// No file exists at these paths: the parser works on the name alone, and a new host for each case
// keeps earlier results out.
TEST_P(FirmwareFileNames, SetDescriptionTypeAndVersion) {
  const NameCase& c = GetParam();
  TempDir dir;
  OrvaLog log(dir.file("e.txt"), kLogSilent);
  OrvaBSLHost host(&log);
  host.BSLParseFileName(c.path);
  EXPECT_EQ(host.description(), c.description);
  EXPECT_EQ(host.instrumentType(), c.type);
  EXPECT_EQ(host.firmwareVersion(), c.version);
}

// The folder part may end in either slash, and type codes match in either case. The last dash
// becomes a dot if something follows it, so PW70- keeps its dash. The version joins the digits
// across dashes and dots: 1-2-3 gives 123, but in tl30_2-05 just the 05 counts. 2147483647 still
// fits an int32_t, while the longer number gives 0. Of the long name, 8 + 56 = 64 characters
// remain.
INSTANTIATE_TEST_SUITE_P(
    Names, FirmwareFileNames,
    ::testing::Values(NameCase{"C:\\firmware\\HR 1-38.txt", "HR 1.38", 14, 138},
                      NameCase{"/home/user/firmware/HR 1-38.txt", "HR 1.38", 14, 138},
                      NameCase{"HR-1-38.txt", "HR-1.38", 14, 138},
                      NameCase{"firmware.txt", "firmware", 0, 0},
                      NameCase{"tl30_2-05.txt", "tl30_2.05", 3, 5},
                      NameCase{"hg9 v3.10 beta.txt", "hg9 v3.10 beta", 15, 310},
                      NameCase{"QLG 1-2-3", "QLG 1-2.3", 19, 123},
                      NameCase{"HR 12345678901.txt", "HR 12345678901", 14, 0},
                      NameCase{"HR 2147483647.txt", "HR 2147483647", 14, 2147483647},
                      NameCase{"HUMO-XE 1-00.txt", "HUMO-XE 1.00", 0, 100},
                      NameCase{"PW70-", "PW70-", 8, 0},
                      NameCase{"dir\\", "", 0, 0},
                      // Only 64 characters of the name count.
                      NameCase{"HR 1-38 " + std::string(72, 'a') + ".txt", "HR 1.38 " + std::string(56, 'a'), 14,
                               138}));

}  // namespace
