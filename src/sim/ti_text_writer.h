// Writes flash contents as TI-Text: "@ADDR" lines opening sections, then the
// section's bytes as two-digit upper-case hexadecimal, 16 to a line, and "q"
// at the end. Only 16-byte rows holding a programmed byte (not 0xFF) are
// written; adjacent rows form one section, and the interrupt vectors
// (0xFFE0-0xFFFF) always open a section of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string WriteTiText(const std::vector<uint8_t>& memory);
