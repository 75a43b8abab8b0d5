// The check of the image against the memory map a run will use, made before
// the loader is started so that nothing is erased for an image that cannot
// be written.
#include <cstdlib>
#include <cstring>

#include "bsl_memory_map.h"
#include "orva_bsl_host.h"

namespace {

constexpr uint32_t kMarkerLength = 6;     // '@' and five address digits
constexpr uint32_t kCharactersPerByte = 2;

}  // namespace

int32_t OrvaBSLHost::BSLCheckImage(bool fiveDigits, uint32_t* badSection) {
  const char* text = imageText();
  const uint32_t highest = HighestAddress(fiveDigits);
  uint32_t p = 0;
  while (p < imageLength_) {
    if (text[p] != '@' || imageLength_ - p < kMarkerLength) {
      Log(kLogFailure, "BSLCheckImage found no section address at character %u of the image", p);
      return kBSLBadFile;
    }
    char digits[kMarkerLength] = {};
    std::memcpy(digits, text + p + 1, kMarkerLength - 1);
    const uint32_t address = static_cast<uint32_t>(std::strtoul(digits, nullptr, 16));
    const char* next = static_cast<const char*>(std::memchr(text + p + 1, '@', imageLength_ - p - 1));
    const uint32_t end = next ? static_cast<uint32_t>(next - text) : imageLength_;
    const uint64_t afterLast = uint64_t{address} + (end - p - kMarkerLength) / kCharactersPerByte;

    if (address > highest) {
      if (badSection) *badSection = address;
      Log(kLogFailure, "BSLCheckImage: section @%05X needs five-digit addresses, the instrument takes four", address);
      return kBSLBadFile;
    }
    if (address <= kReservedEnd && afterLast > kReservedStart) {
      if (badSection) *badSection = address;
      Log(kLogFailure, "BSLCheckImage: section @%05X would write into the reserved area at %04X", address,
          address > kReservedStart ? address : kReservedStart);
      return kBSLBadFile;
    }
    p = end;
  }
  return kBSLOk;
}
