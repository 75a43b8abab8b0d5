/*
 * Walks memory in 16-byte rows, skips the erased ones and prints the others as TI-Text sections.
 */
#include "ti_text_writer.h"

#include <cstdio>

namespace {

constexpr size_t kRow = 16;
constexpr size_t kVectorStart = 0xFFE0;

bool RowProgrammed(const std::vector<uint8_t>& memory, size_t row) {
  for (size_t i = row; i < row + kRow && i < memory.size(); ++i) {
    if (memory[i] != 0xFF) return true;
  }
  return false;
}

}  // namespace

std::string WriteTiText(const std::vector<uint8_t>& memory) {
  std::string text;
  char piece[16];
  // Not a multiple of 16, so the first row written opens a section.
  size_t next = SIZE_MAX;  // address that would continue the open section
  for (size_t row = 0; row < memory.size(); row += kRow) {
    if (!RowProgrammed(memory, row)) continue;
    // Rows 0x1000 and 0x1010 share a section; if 0x1020 is erased, 0x1030 opens a new one.
    if (row != next || row == kVectorStart) {
      std::snprintf(piece, sizeof piece, row > 0xFFFF ? "@%05zX\n" : "@%04zX\n", row);
      text += piece;
    }
    for (size_t i = row; i < row + kRow && i < memory.size(); ++i) {
      std::snprintf(piece, sizeof piece, i + 1 == row + kRow ? "%02X\n" : "%02X ", memory[i]);
      text += piece;
    }
    // Memory may end inside a row.
    if (text.back() == ' ') text.back() = '\n';
    next = row + kRow;
  }
  text += "q\n";
  return text;
}
