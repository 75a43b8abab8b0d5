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
              // partial vector word, vectors past 0xFFFE, address above 0xFFFFF,
              // a damaged data token, sections that write the same address
  NoMemory,
};

// What made a file Invalid where a place in it can be named. Lines and
// columns count from 1, columns in bytes.
struct TITextFault {
  enum class Kind {
    None,         // no place to name (see TITextVerdict)
    NotHexDigit,  // a data token holds a character that is no hexadecimal digit
    OddDigits,    // a data token holds an odd number of digits: a byte lost one
    Overlap,      // two sections write the same address
  };
  Kind kind = Kind::None;
  uint32_t line = 0;    // NotHexDigit: the character's; OddDigits: the token's start
  uint32_t column = 0;
  // Overlap: the two sections' addresses and header lines, in file order,
  // and the first address both write.
  uint32_t firstAddress = 0;
  uint32_t firstLine = 0;
  uint32_t secondAddress = 0;
  uint32_t secondLine = 0;
  uint32_t sharedAddress = 0;
};

// Converts `size` bytes of TI-Text. Every white-space-separated token of a
// section's data must be bytes, an even number of hexadecimal digits, and no
// two sections that are written may write the same address (the blank that
// completes an odd-sized section counts for none). On Converted, `imageText`
// holds the new image text and `vectors` the table (entries without data
// are 0xFFFF); otherwise both are left in an unspecified state, and on
// Invalid `fault` (when given) says where the file is damaged.
TITextVerdict ConvertTIText(const char* data, size_t size, std::string* imageText, uint32_t vectors[kVectorCount],
                            TITextFault* fault = nullptr);
