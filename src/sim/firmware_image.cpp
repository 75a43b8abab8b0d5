#include "firmware_image.h"

#include <algorithm>
#include <cstring>
#include <functional>

std::string FindMarkerVersion(const std::vector<uint8_t>& memory, uint32_t from, uint32_t to,
                              uint32_t skipFrom, uint32_t skipTo) {
  const size_t markerLength = std::strlen(kFirmwareMarker);
  std::string found;
  if (memory.empty() || from > to) return found;
  const size_t end = std::min<size_t>(static_cast<size_t>(to) + 1, memory.size());
  // The version is read at every start and "get -ver", and main flash is
  // tens of kilobytes: the searcher jumps from one candidate to the next.
  const auto* marker = reinterpret_cast<const uint8_t*>(kFirmwareMarker);
  const std::boyer_moore_horspool_searcher searcher(marker, marker + markerLength);
  const uint8_t* base = memory.data();
  size_t at = from;
  while (at + markerLength < end) {
    const uint8_t* hit = std::search(base + at, base + end, searcher);
    if (hit == base + end) break;
    at = static_cast<size_t>(hit - base);
    if (at + markerLength >= end) break;
    if (at >= skipFrom && at <= skipTo) {
      at = static_cast<size_t>(skipTo) + 1;
      continue;
    }
    std::string text;
    size_t p = at + markerLength;
    while (p < end && memory[p] >= 0x20 && memory[p] < 0x7F && text.size() < kMaxMarkerVersionLength) {
      text.push_back(static_cast<char>(memory[p]));
      ++p;
    }
    if (!text.empty() && p < end && memory[p] == 0) found = text;
    ++at;
  }
  return found;
}

SyntheticImage MakeSyntheticImage(uint32_t start, const std::string& versionText) {
  SyntheticImage image;
  image.start = start;
  // A start-up sequence of the kind such firmware begins with: set the stack
  // pointer, stop the watchdog, jump to the main loop.
  const uint8_t code[] = {0x31, 0x40, 0x00, 0x0A, 0xB2, 0x40, 0x80, 0x5A, 0x20, 0x01,
                          0x30, 0x40, 0x0E, 0x11, 0x03, 0x43, 0xFF, 0x3F, 0x30, 0x41};
  image.bytes.assign(std::begin(code), std::end(code));
  const std::string marker = std::string(kFirmwareMarker) + versionText;
  image.bytes.insert(image.bytes.end(), marker.begin(), marker.end());
  image.bytes.push_back(0);
  if (image.bytes.size() % 2) image.bytes.push_back(0xFF);
  image.vectors.fill(0xFFFF);
  image.vectors[15] = static_cast<uint16_t>(start);
  return image;
}
