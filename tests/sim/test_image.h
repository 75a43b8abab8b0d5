// The host side of the loader for the simulator's suites: a test-side frame
// encoder, a firmware image that follows the version marker convention, and
// a reader for the TI-Text flash dump of the state.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// letter, payload, '.', checksum "%04X", carriage return.
std::string BuildFrame(char letter, const std::string& payload);
// An '@' or 'X' frame with the address as four hex digits (five above 0xFFFF).
std::string AddressFrame(char letter, uint32_t address);
std::string VectorFrame(const std::array<uint16_t, 16>& vectors);

struct TestImage {
  std::map<uint32_t, std::vector<uint8_t>> sections;  // start address -> bytes (even count)
  std::array<uint16_t, 16> vectors{};
};

// An HR image of two sections; the higher one ends in "ORVA-FW <versionText>\0".
TestImage MakeTestImage(const std::string& versionText);
// The frames that upload the image: per section an '@' and 'W' blocks of
// at most 512 hex characters.
std::vector<std::string> UploadFrames(const TestImage& image);
// Address -> byte for every programmed byte of the image, vectors included
// (bytes of 0xFF are left out: erased flash holds them anyway).
std::map<uint32_t, uint8_t> ImageBytes(const TestImage& image);
// Address -> byte for every programmed byte (not 0xFF) a TI-Text text holds.
std::map<uint32_t, uint8_t> ParseTiText(const std::string& text);
// Address -> byte for every byte of memory that is not 0xFF.
std::map<uint32_t, uint8_t> ProgrammedBytes(const std::vector<uint8_t>& memory);
