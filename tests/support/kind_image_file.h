// A firmware file for an instrument kind, as file mode loads it. Needs the
// simulator's library (orva_sim).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "firmware_image.h"
#include "instrument_types.h"
#include "ti_text_writer.h"

// Writes the file `path`: the kind's whole memory with a small image that
// reports `versionText` (e.g. "HG9 2.10") once it runs. File mode takes the
// kind and version from a name like "HG9 2.10.txt". Returns `path`.
inline std::string WriteKindImageFile(const std::string& path, int type, const std::string& versionText) {
  const InstrumentTypeInfo& row = InstrumentTypeRow(type);
  std::vector<uint8_t> memory(row.extendedAddressing ? 0x20000 : 0x10000, 0xFF);
  const SyntheticImage image = MakeSyntheticImage(row.mainFlashStart, versionText);
  std::copy(image.bytes.begin(), image.bytes.end(), memory.begin() + image.start);
  for (size_t i = 0; i < image.vectors.size(); ++i) {
    memory[0xFFE0 + 2 * i] = static_cast<uint8_t>(image.vectors[i] & 0xFF);
    memory[0xFFE0 + 2 * i + 1] = static_cast<uint8_t>(image.vectors[i] >> 8);
  }
  std::ofstream(path, std::ios::binary) << WriteTiText(memory);
  return path;
}
