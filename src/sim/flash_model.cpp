/*
 * Keeps flash as one byte array indexed by absolute address. RegionOf classifies an address, and
 * Erase and Write act on its answer and keep the counts, while Program and SetVectors change the
 * array directly. Vectors and MarkerVersion decode the same array, so they reflect whatever was
 * last erased or written.
 */
#include "flash_model.h"

#include <algorithm>


FlashModel::FlashModel(const InstrumentTypeInfo& row)
    : infoStart_(row.infoFlashStart),
      infoEnd_(row.infoFlashStart + row.infoSegmentCount * row.infoSegmentSize - 1),
      infoSegmentSize_(row.infoSegmentSize),
      mainStart_(row.mainFlashStart),
      mainEnd_(row.mainFlashEnd),
      memory_(std::max<uint32_t>(row.mainFlashEnd, kReservedEnd) + 1, 0xFF) {}

// The reserved test comes first so that it wins where the main range spans that area.
FlashModel::Region FlashModel::RegionOf(uint32_t address) const {
  if (address >= kReservedStart && address <= kReservedEnd) return Region::Reserved;
  if (infoSegmentSize_ > 0 && address >= infoStart_ && address <= infoEnd_) return Region::Info;
  if (address >= mainStart_ && address <= mainEnd_) return Region::Main;
  return Region::None;
}

FlashModel::Result FlashModel::Erase(uint32_t address) {
  switch (RegionOf(address)) {
    case Region::Reserved:
      return Result::Reserved;
    case Region::None:
      return Result::OutOfRange;
    case Region::Info: {
      // Rounds down to the segment start: with infoStart_ 0x1000 and size 128, address 0x10C5
      // gives 0x1080.
      const uint32_t start = infoStart_ + (address - infoStart_) / infoSegmentSize_ * infoSegmentSize_;
      std::fill(memory_.begin() + start, memory_.begin() + start + infoSegmentSize_, 0xFF);
      ++infoErases_;
      return Result::Done;
    }
    case Region::Main: {
      // Starts at the address itself, without rounding: 0xF900 would reach 0xFAFF and is cut to
      // 0xF9FF.
      uint32_t end = std::min(address + kMainSegmentSize - 1, mainEnd_);
      if (address < kReservedStart && end >= kReservedStart) end = kReservedStart - 1;
      std::fill(memory_.begin() + address, memory_.begin() + end + 1, 0xFF);
      ++mainErases_;
      return Result::Done;
    }
  }
  return Result::OutOfRange;
}

FlashModel::Result FlashModel::Write(uint32_t address, const std::vector<uint8_t>& bytes) {
  // Checks every byte before the first is stored, so a refused write changes neither memory nor
  // counts.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const Region region = RegionOf(address + static_cast<uint32_t>(i));
    if (region == Region::Reserved) return Result::Reserved;
    if (region == Region::None) return Result::OutOfRange;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t& cell = memory_[address + i];
    // Writing 0x3C over 0xF0 counts here and leaves 0x30; repeating the stored value does not
    // count.
    if ((cell & bytes[i]) != bytes[i]) ++unerasedWrites_;
    cell &= bytes[i];
  }
  bytesWritten_ += static_cast<uint32_t>(bytes.size());
  return Result::Done;
}

void FlashModel::Program(const SyntheticImage& image) {
  std::copy(image.bytes.begin(), image.bytes.end(), memory_.begin() + image.start);
  // Set last, so these vectors replace any image bytes at the same addresses.
  SetVectors(image.vectors);
}

void FlashModel::SetVectors(const std::array<uint16_t, 16>& vectors) {
  for (size_t i = 0; i < vectors.size(); ++i) {
    // Low byte first: 0xFA12 is stored as 0x12, 0xFA.
    memory_[kVectorStart + 2 * i] = static_cast<uint8_t>(vectors[i] & 0xFF);
    memory_[kVectorStart + 2 * i + 1] = static_cast<uint8_t>(vectors[i] >> 8);
  }
}

std::array<uint16_t, 16> FlashModel::Vectors() const {
  std::array<uint16_t, 16> vectors{};
  for (size_t i = 0; i < vectors.size(); ++i) {
    vectors[i] = static_cast<uint16_t>(memory_[kVectorStart + 2 * i] | (memory_[kVectorStart + 2 * i + 1] << 8));
  }
  return vectors;
}

bool FlashModel::VectorsProgrammed() const {
  const auto vectors = Vectors();
  // One vector that differs from the erased value 0xFFFF is enough.
  return std::any_of(vectors.begin(), vectors.end(), [](uint16_t v) { return v != 0xFFFF; });
}

std::string FlashModel::MarkerVersion() const {
  return FindMarkerVersion(memory_, mainStart_, mainEnd_, kReservedStart, kReservedEnd);
}

void FlashModel::EraseInformation() {
  // Each segment erased adds one to infoErases_.
  for (uint32_t address = infoStart_; address <= infoEnd_; address += infoSegmentSize_) Erase(address);
}
