// How a firmware image tells the instrument which version it is.
//
// Version marker convention: a program image holds the ASCII text "ORVA-FW "
// followed by its version text (the type code, a blank and the version M.ab,
// e.g. "ORVA-FW HR 1.38") and a NUL byte, placed at the end of the image's
// highest-addressed main-flash section. The marker is the last thing an
// upload writes, so an upload cut short lacks it.
//
// After a restart the virtual instrument looks for the marker in main flash:
// its firmware reports the text after the marker as its "get -ver" answer,
// and "post" answers "Code Good!" only while main flash holds the marker and
// the interrupt vectors are programmed. Without both, the loader keeps control
// after a restart and waits for a host ('$' prompt), so the next update run
// finds the loader and can finish the job.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kFirmwareMarker[] = "ORVA-FW ";
constexpr size_t kMaxMarkerVersionLength = 40;

// The version text of the last complete marker in memory[from, to], or an
// empty text when there is none. Addresses in `skip` (inclusive) are not part
// of the search.
std::string FindMarkerVersion(const std::vector<uint8_t>& memory, uint32_t from, uint32_t to,
                              uint32_t skipFrom, uint32_t skipTo);

// The small image the simulator starts with: a few words of code at `start`
// ending in the marker for `versionText`, and vectors with the reset vector
// pointing at `start` (unused vectors 0xFFFF).
struct SyntheticImage {
  uint32_t start = 0;
  std::vector<uint8_t> bytes;
  std::array<uint16_t, 16> vectors{};
};
SyntheticImage MakeSyntheticImage(uint32_t start, const std::string& versionText);
