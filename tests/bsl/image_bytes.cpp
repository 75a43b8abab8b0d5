/*
 * Turns loader image text into a map from address to byte in one pass: a header sets the current
 * address, and each word after it stores two bytes and moves the address on. Any malformed field
 * discards the whole result.
 */
#include "image_bytes.h"

#include <cstdlib>

namespace {
bool hexField(const std::string& text, size_t at, size_t digits, uint32_t* value) {
  if (at + digits > text.size()) return false;
  std::string field = text.substr(at, digits);
  char* end = nullptr;
  *value = static_cast<uint32_t>(std::strtoul(field.c_str(), &end, 16));
  return end == field.c_str() + digits;
}
}  // namespace

MemoryBytes ImageTextBytes(const std::string& text) {
  MemoryBytes bytes;
  uint32_t address = 0;
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] == '@') {
      if (!hexField(text, p + 1, 5, &address)) return {};
      p += 6;
      continue;
    }
    uint32_t word = 0;
    if (!hexField(text, p, 4, &word)) return {};
    // The low byte goes to the lower address: "@1F0002211" puts 0x11 at 0x1F000 and 0x22 at
    // 0x1F001.
    bytes[address] = static_cast<uint8_t>(word & 0xFF);
    bytes[address + 1] = static_cast<uint8_t>(word >> 8);
    address += 2;
    p += 4;
  }
  return bytes;
}
