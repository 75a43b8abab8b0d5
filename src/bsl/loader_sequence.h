// The loader's sequence that reprograms an instrument: erase the information
// memory, erase the main flash, upload the image, upload the vectors. The
// update run and the raw `flash` command both walk it.
#pragma once

#include <cstdint>

#include "orva_bsl_host.h"

// The flash an instrument type's memory map gives the sequence.
struct FlashLayout {
  uint32_t infoFlashStart;
  uint32_t infoSegmentCount;
  uint32_t infoSegmentSize;
  uint32_t mainFlashStart;
  uint32_t mainFlashEnd;
  bool fiveDigits;  // 20-bit addresses
};

// The layout of a type's row or of an instrument's identity (both carry the
// memory map under the same names).
template <class MemoryMap>
FlashLayout FlashLayoutOf(const MemoryMap& map) {
  return {map.infoFlashStart, map.infoSegmentCount, map.infoSegmentSize,
          map.mainFlashStart, map.mainFlashEnd,     map.extendedAddressing != 0};
}

enum class LoaderStep { kEraseInfo, kEraseFlash, kSendFirmware, kSendVectors };

inline constexpr LoaderStep kLoaderSequence[] = {LoaderStep::kEraseInfo, LoaderStep::kEraseFlash,
                                                 LoaderStep::kSendFirmware, LoaderStep::kSendVectors};

// The step's name in reports: "erase_info", "erase_flash", "send_firmware",
// "send_vectors".
const char* LoaderStepName(LoaderStep step);

// Runs one step on a connected loader: the loader host's result.
int32_t RunLoaderStep(OrvaBSLHost& loader, LoaderStep step, const FlashLayout& layout);
