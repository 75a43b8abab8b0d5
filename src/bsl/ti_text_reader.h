// Conversion of TI-Text firmware data into the loader's image text and
// interrupt vector table. The data is outside input: any content yields a
// verdict, never a read or write outside the given buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bsl_memory_map.h"
#include "builtin_image.h"

// Address ranges of the instruments' memory map that the reader treats apart.
constexpr uint32_t kVectorTableStart = 0xFFE0;  // vector section: 0xFFE0..0xFFFE
constexpr uint32_t kVectorTableEnd = 0xFFFF;
constexpr uint32_t kReservedSectionStart = kReservedStart;  // sections starting here are dropped ...
constexpr uint32_t kReservedSectionEnd = 0xFDFF;    // ... up to, not including, this address
constexpr uint32_t kHighestImageAddress = kHighestFiveDigitAddress;  // five hex digits in the image text

enum class TITextVerdict {
  Converted,
  NotTIText,  // does not start with '@' or holds no 'q'
  Invalid,    // bad address, header without line feed, no vector section,
              // partial vector word, vectors past 0xFFFE, address above 0xFFFFF
  NoMemory,
};

// Converts `size` bytes of TI-Text. On Converted, `imageText` holds the new
// image text and `vectors` the table (entries without data are 0xFFFF);
// otherwise both are left in an unspecified state.
TITextVerdict ConvertTIText(const char* data, size_t size, std::string* imageText,
                            uint32_t vectors[kVectorCount]);
