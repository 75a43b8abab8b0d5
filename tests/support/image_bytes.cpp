/*
 * Parses an image text in one pass into a map from address to byte, with a running address that
 * "@" sets and each data byte advances. A malformed field discards everything read so far.
 */
#include "image_bytes.h"

#include <cctype>

namespace {

constexpr size_t kMostAddressDigits = 5;

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
uint32_t hexValue(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) ? static_cast<uint32_t>(c - '0')
                                                     : static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
}
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads up to `most` hexadecimal digits at `*at` (exactly `most` when
// `exact`); false when there are none or too few.
bool hexField(const std::string& text, size_t* at, size_t most, bool exact, uint32_t* value) {
  size_t n = 0;
  *value = 0;
  while (n < most && *at + n < text.size() && isHex(text[*at + n])) {
    *value = *value * 16 + hexValue(text[*at + n]);
    ++n;
  }
  *at += n;
  // The digits stay consumed even when this fails; the caller gives up then.
  return exact ? n == most : n > 0;
}

}  // namespace

MemoryBytes ImageTextBytes(const std::string& text, ImageTextForm form) {
  const bool words = form == ImageTextForm::kLoaderWords;
  MemoryBytes bytes;
  uint32_t address = 0;
  size_t p = 0;
  while (p < text.size()) {
    if (isSpace(text[p])) {
      ++p;
      continue;
    }
    if (text[p] == 'q' || text[p] == 'Q') break;
    if (text[p] == '@') {
      ++p;
      // Loader words follow the address without a gap, so only a fixed five digits separate
      // "@011004031" into 0x01100 and 0x4031.
      if (!hexField(text, &p, kMostAddressDigits, words, &address)) return {};
      continue;
    }
    uint32_t value = 0;
    if (!hexField(text, &p, words ? 4 : 2, true, &value)) return {};
    bytes[address++] = static_cast<uint8_t>(value & 0xFF);
    // Low byte first: 4031 at 0x1100 stores 0x31 there and 0x40 at 0x1101.
    if (words) bytes[address++] = static_cast<uint8_t>(value >> 8);
  }
  return bytes;
}
