// The OrvaBSL loader's frame interpreter: judges one received frame line and
// carries it out on the flash model.
//
// A frame is a command letter, a hexadecimal payload, '.', four hexadecimal
// digits of checksum; the line ends with a carriage return (not part of the
// line given here). The checksum is (46 + the sum of the letter's and the
// payload's character codes) modulo 65535. Answers: "+" for a frame carried
// out, "-" for a wrong checksum or a flash operation the loader refuses
// (reserved area, outside flash), "?" for a line that is not a frame; each
// followed by a carriage return. The version request 'g' is answered
// "+<version>+" whatever follows its letter: it changes nothing, so the
// loader does not insist on its checksum (this is how a running loader
// answers a firmware's "get -ver").
#pragma once

#include <cstdint>
#include <string>

#include "flash_model.h"

struct FrameOutcome {
  std::string answer;
  bool accepted = false;
  bool vectorsSet = false;
  bool infoErased = false;
  bool reservedViolation = false;  // an erase or write aimed at the reserved area
  uint32_t address = 0;            // of the erase or write
};

class BslLoader {
 public:
  static constexpr int kVersion = 21;
  static constexpr size_t kMaxPayload = 512;

  explicit BslLoader(FlashModel& flash) : flash_(flash) {}

  FrameOutcome HandleFrame(const std::string& line);

  static uint16_t Checksum(char letter, const std::string& payload);

  uint32_t writeAddress() const { return writeAddress_; }
  uint32_t writeFrames() const { return writeFrames_; }

 private:
  FrameOutcome Flash(FlashModel::Result result, uint32_t address);

  FlashModel& flash_;
  uint32_t writeAddress_ = 0;
  uint32_t writeFrames_ = 0;
};
