// The flash memory of the instrument's microcontroller as its loader sees it:
// information flash in the type's segments, main flash in 512-byte segments,
// and the reserved area 0xFA00-0xFFFF (the loader itself and the interrupt
// vectors at 0xFFE0-0xFFFF), which is never erased or written by frames.
// The simulator keeps its own copy of the reserved area rather than the
// updater's memory map: it plays an independent instrument, so an updater
// whose map went wrong is caught by it instead of agreeing with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware_image.h"
#include "instrument_types.h"

class FlashModel {
 public:
  static constexpr uint32_t kReservedStart = 0xFA00;
  static constexpr uint32_t kReservedEnd = 0xFFFF;
  static constexpr uint32_t kVectorStart = 0xFFE0;
  static constexpr uint32_t kMainSegmentSize = 512;

  enum class Region { Info, Main, Reserved, None };
  enum class Result { Done, Reserved, OutOfRange };

  explicit FlashModel(const InstrumentTypeInfo& row);

  Region RegionOf(uint32_t address) const;

  // Erases to 0xFF the information segment that holds `address`, or the 512
  // bytes of main flash from `address` (never past the end of main flash nor
  // into the reserved area).
  Result Erase(uint32_t address);
  // Erases every information segment, as the loader's information erase does.
  void EraseInformation();
  // ANDs the bytes into flash from `address`, as flash cells only go from 1
  // to 0: writing over unerased bytes corrupts them. Nothing is written when
  // any byte would land outside flash or in the reserved area.
  Result Write(uint32_t address, const std::vector<uint8_t>& bytes);

  // Programs an image as the factory does: bytes and vectors are set as
  // given, outside the loader and its counts.
  void Program(const SyntheticImage& image);

  void SetVectors(const std::array<uint16_t, 16>& vectors);
  std::array<uint16_t, 16> Vectors() const;
  bool VectorsProgrammed() const;

  // The version text of the image's marker in main flash; empty when none.
  std::string MarkerVersion() const;
  // A complete image: the marker in main flash and programmed vectors.
  bool ImageComplete() const { return !MarkerVersion().empty() && VectorsProgrammed(); }

  const std::vector<uint8_t>& Memory() const { return memory_; }

  uint32_t infoErases() const { return infoErases_; }
  uint32_t mainErases() const { return mainErases_; }
  uint32_t bytesWritten() const { return bytesWritten_; }
  // Bytes written over flash that was not erased (a bit had to go from 0 to 1).
  uint32_t unerasedWrites() const { return unerasedWrites_; }

 private:
  uint32_t infoStart_;
  uint32_t infoEnd_;  // inclusive
  uint32_t infoSegmentSize_;
  uint32_t mainStart_;
  uint32_t mainEnd_;  // inclusive
  std::vector<uint8_t> memory_;
  uint32_t infoErases_ = 0;
  uint32_t mainErases_ = 0;
  uint32_t bytesWritten_ = 0;
  uint32_t unerasedWrites_ = 0;
};
