/*
 * Encodes frames for the loader, builds a small firmware image and reduces images, memory and
 * flash dumps to one comparable form. An image becomes upload frames through UploadFrames, and the
 * vectors travel separately in VectorFrame. The three functions that return address maps drop
 * bytes of 0xFF, so a test can compare what it sent with what the simulator holds by plain
 * equality.
 */
#include "test_image.h"

#include <cstdio>

#include "image_bytes.h"

std::string BuildFrame(char letter, const std::string& payload) {
  // The sum starts at 46, the code of the '.' that ends the payload, and is taken modulo 65535,
  // not 65536. For 'g' without payload it is 46 + 103 = 149, which gives "g.0095\r".
  uint32_t sum = 46 + static_cast<unsigned char>(letter);
  for (char c : payload) sum += static_cast<unsigned char>(c);
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%04X", sum % 65535);
  return std::string(1, letter) + payload + "." + checksum + "\r";
}

std::string AddressFrame(char letter, uint32_t address) {
  char text[8];
  std::snprintf(text, sizeof text, address > 0xFFFF ? "%05X" : "%04X", address);
  return BuildFrame(letter, text);
}

std::string VectorFrame(const std::array<uint16_t, 16>& vectors) {
  std::string payload;
  char word[8];
  for (uint16_t v : vectors) {
    std::snprintf(word, sizeof word, "%04X", v);
    payload += word;
  }
  return BuildFrame('V', payload);
}

TestImage MakeTestImage(const std::string& versionText) {
  TestImage image;
  std::vector<uint8_t> code(700);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
  image.sections[0x1100] = code;
  std::vector<uint8_t> tail(40, 0x5A);
  const std::string marker = "ORVA-FW " + versionText;
  tail.insert(tail.end(), marker.begin(), marker.end());
  tail.push_back(0);
  // Flash is written in words, so an odd length is padded with the erased value. "HR 1.38" gives
  // 40 + 8 + 7 + 1 = 56 bytes and needs no padding; a version text of 8 characters would.
  if (tail.size() % 2) tail.push_back(0xFF);
  image.sections[0x8000] = tail;
  image.vectors.fill(0xFFFF);
  image.vectors[15] = 0x1100;
  image.vectors[4] = 0x1140;
  return image;
}

std::vector<std::string> UploadFrames(const TestImage& image) {
  std::vector<std::string> frames;
  for (const auto& [start, bytes] : image.sections) {
    frames.push_back(AddressFrame('@', start));
    std::string block;
    char word[8];
    for (size_t i = 0; i < bytes.size(); i += 2) {
      // The byte at the higher address is written first, as a word in hex: the code section starts
      // with 0x03 and 0x0A, sent as "0A03". Reading i + 1 relies on the even length.
      std::snprintf(word, sizeof word, "%02X%02X", bytes[i + 1], bytes[i]);
      block += word;
      // 512 characters hold 256 bytes, so the 700 bytes of code go out as 256, 256 and 188 after a
      // single '@' frame.
      if (block.size() == 512) {
        frames.push_back(BuildFrame('W', block));
        block.clear();
      }
    }
    if (!block.empty()) frames.push_back(BuildFrame('W', block));
  }
  return frames;
}

std::map<uint32_t, uint8_t> ImageBytes(const TestImage& image) {
  std::map<uint32_t, uint8_t> bytes;
  for (const auto& [start, data] : image.sections) {
    for (size_t i = 0; i < data.size(); ++i) bytes[start + static_cast<uint32_t>(i)] = data[i];
  }
  for (size_t i = 0; i < image.vectors.size(); ++i) {
    // Vectors are stored low byte first from 0xFFE0. Vector 15, 0x1100, puts 0x00 at 0xFFFE and
    // 0x11 at 0xFFFF.
    bytes[0xFFE0 + 2 * i] = static_cast<uint8_t>(image.vectors[i] & 0xFF);
    bytes[0xFFE0 + 2 * i + 1] = static_cast<uint8_t>(image.vectors[i] >> 8);
  }
  // The code pattern itself contains 0xFF, for instance at index 36 (36 * 7 + 3 = 255), so more
  // than unused vectors is dropped here.
  std::erase_if(bytes, [](const auto& entry) { return entry.second == 0xFF; });
  return bytes;
}

std::map<uint32_t, uint8_t> ParseTiText(const std::string& text) {
  MemoryBytes bytes = ImageTextBytes(text, ImageTextForm::kTiTextBytes);
  std::erase_if(bytes, [](const auto& entry) { return entry.second == 0xFF; });
  return bytes;
}

std::map<uint32_t, uint8_t> ProgrammedBytes(const std::vector<uint8_t>& memory) {
  std::map<uint32_t, uint8_t> bytes;
  for (size_t i = 0; i < memory.size(); ++i) {
    if (memory[i] != 0xFF) bytes[static_cast<uint32_t>(i)] = memory[i];
  }
  return bytes;
}
