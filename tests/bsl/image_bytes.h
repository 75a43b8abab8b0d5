// Memory contents described by a loader image text ("@" + five address
// digits, then 16-bit words as four hex digits, most significant first),
// for comparing the host's image with other readers and with flash.
#pragma once

#include <cstdint>
#include <map>
#include <string>

using MemoryBytes = std::map<uint32_t, uint8_t>;

// Empty map when the text is not well formed.
MemoryBytes ImageTextBytes(const std::string& text);
