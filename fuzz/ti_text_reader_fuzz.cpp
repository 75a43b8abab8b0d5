// Any bytes as a TI-Text file: the reader must give a verdict without
// reading or writing outside its buffers, a converted image must be well
// formed, and the damage a refusal names must lie within the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ti_text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  uint32_t vectors[kVectorCount];
  // The reader gets exactly `size` bytes on the heap, so an over-read is caught.
  char* copy = static_cast<char*>(std::malloc(size ? size : 1));
  if (!copy) return 0;
  for (size_t i = 0; i < size; ++i) copy[i] = static_cast<char>(data[i]);
  TITextFault fault;
  TITextVerdict verdict = ConvertTIText(copy, size, &text, vectors, &fault);
  std::free(copy);
  if (verdict != TITextVerdict::Invalid && fault.kind != TITextFault::Kind::None) std::abort();
  if (fault.kind == TITextFault::Kind::NotHexDigit || fault.kind == TITextFault::Kind::OddDigits) {
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    if (fault.line < 1 || fault.line > lines || fault.column < 1 || fault.column > size) std::abort();
  }
  if (fault.kind == TITextFault::Kind::Overlap && fault.firstLine > fault.secondLine) std::abort();
  if (verdict != TITextVerdict::Converted) return 0;

  for (uint32_t v : vectors) {
    if (v > 0xFFFF) std::abort();
  }
  // Sections of '@' and five digits, then groups of four digits.
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] != '@' || p + 6 > text.size()) std::abort();
    p += 6;
    while (p < text.size() && text[p] != '@') {
      if (p + 4 > text.size()) std::abort();
      p += 4;
    }
  }
  return 0;
}
