// Any bytes as a TI-Text file: the reader must give a verdict without
// reading or writing outside its buffers, and a converted image must be
// well formed.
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
  TITextVerdict verdict = ConvertTIText(copy, size, &text, vectors);
  std::free(copy);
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
