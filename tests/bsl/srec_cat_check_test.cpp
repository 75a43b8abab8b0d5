// Independent check of the TI-Text reader: for a set of files the bytes the
// host holds (image text and vectors) equal what srec_cat reads from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "image_bytes.h"
#include "orva_bsl_host.h"
#include "temp_dir.h"

namespace {

// Bytes of a Motorola S-record text (S1, S2 and S3 data records).
MemoryBytes sRecordBytes(const std::string& text) {
  MemoryBytes bytes;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Only data records carry bytes for the map; headers, counts, end records and stray message
    // lines are skipped.
    if (line.size() < 4 || line[0] != 'S' || line[1] < '1' || line[1] > '3') continue;
    // S1 has 4 address digits, S2 has 6 and S3 has 8.
    const size_t addressDigits = 2 * static_cast<size_t>(line[1] - '0' + 1);
    const size_t count = std::stoul(line.substr(2, 2), nullptr, 16);
    uint32_t address = static_cast<uint32_t>(std::stoul(line.substr(4, addressDigits), nullptr, 16));
    // The count covers address, data and checksum: an S1 record with count 0x13 holds 19 - 2 - 1 =
    // 16 data bytes.
    const size_t dataBytes = count - addressDigits / 2 - 1;
    for (size_t i = 0; i < dataBytes; ++i) {
      bytes[address + static_cast<uint32_t>(i)] =
          static_cast<uint8_t>(std::stoul(line.substr(4 + addressDigits + 2 * i, 2), nullptr, 16));
    }
  }
  return bytes;
}

MemoryBytes srecCatBytes(const std::string& path) {
  // Error output is merged in so that a failure message can show it.
  const std::string command = "srec_cat '" + path + "' -ti_txt -o - -motorola 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) ADD_FAILURE() << "srec_cat failed: " << out;
  return sRecordBytes(out);
}

MemoryBytes hostBytes(const OrvaBSLHost& host) {
  MemoryBytes bytes = ImageTextBytes(host.imageText());
  for (uint32_t i = 0; i < kVectorCount; ++i) {
    // The host keeps the vectors apart from the image text, so they are put back at their flash
    // addresses, low byte first: entry 15 goes to 0xFFFE and 0xFFFF.
    bytes[0xFFE0 + 2 * i] = static_cast<uint8_t>(host.vectors()[i] & 0xFF);
    bytes[0xFFE1 + 2 * i] = static_cast<uint8_t>(host.vectors()[i] >> 8);
  }
  return bytes;
}

// A TI-Text file with even-sized sections outside the reserved area, a full
// vector table, and the layout variations files show: line lengths, case,
// CR LF, blanks and tabs.
std::string randomTIText(std::mt19937& rng, bool extended) {
  auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
  const bool lower = pick(0, 1);
  const char* eol = pick(0, 1) ? "\r\n" : "\n";
  std::string text;
  uint32_t address = 0x1000 + 2 * pick(0, 0x100);
  const uint32_t limit = extended ? 0x30000 : 0xF9FF;
  for (uint32_t s = pick(1, 6); s > 0; --s) {
    // Lengths are even because the image text is made of whole words: the host fills an odd
    // section up with an FF that the file does not contain, and the comparison would fail.
    const uint32_t length = 2 * pick(1, 400);
    if (address + length > limit) break;
    // A section that would reach past 0xFA00 moves to 0x10000, clear of the reserved area and the
    // vectors. This happens only in extended files; for the others the limit above has already
    // ended the loop.
    if (address <= 0xFFFF && address + length > 0xFA00) address = 0x10000;
    char header[16];
    std::snprintf(header, sizeof header, lower ? "@%x" : "@%X", address);
    text += header;
    text += eol;
    const uint32_t perLine = pick(1, 24);
    for (uint32_t i = 0; i < length; ++i) {
      char byte[8];
      std::snprintf(byte, sizeof byte, lower ? "%02x" : "%02X", pick(0, 255));
      text += byte;
      // The last byte of a section always ends its line, so the next '@' starts a new one.
      text += (i + 1) % perLine == 0 || i + 1 == length ? eol : (pick(0, 9) == 0 ? "\t" : " ");
    }
    // The gap is even and may be 0, so neighbouring sections can touch but never overlap.
    address += length + 2 * pick(0, 300);
  }
  text += std::string("@FFE0") + eol;
  for (int i = 0; i < 32; ++i) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "%02X ", pick(0, 255));
    text += byte;
  }
  return text + eol + "q" + eol;
}

TEST(SrecCatCheck, RandomFilesReadAlike) {
  TempDir dir;
  OrvaLog log(dir.file("e.txt"), kLogSilent);
  OrvaBSLHost host(&log);
  // The fixed seed makes a failing file come up again on the next run.
  std::mt19937 rng(4);
  for (int i = 0; i < 24; ++i) {
    const std::string path = dir.file("f" + std::to_string(i) + ".txt");
    // Binary mode keeps the chosen line ends as they are, and the temporary stream closes the file
    // before the host reads it. Every third file is an extended one.
    std::ofstream(path, std::ios::binary) << randomTIText(rng, i % 3 == 2);
    // One host reads all the files, so bytes left over from an earlier load would show up as a
    // difference.
    ASSERT_EQ(host.BSLLoadTIFile(path), kBSLOk) << ReadWholeFile(path);
    const MemoryBytes expected = srecCatBytes(path);
    // Without this, two empty maps would count as agreement.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(hostBytes(host), expected) << ReadWholeFile(path);
  }
}

TEST(SrecCatCheck, BuiltInImageEqualsItsSourceFile) {
  OrvaBSLHost host(nullptr);
  EXPECT_EQ(hostBytes(host), srecCatBytes(ORVA_FIRMWARE_FILE));
}

}  // namespace
