// The firmware image this build carries, generated at build time from the
// TI-Text file in firmware/ (see firmware/embed_image.py).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kVectorCount = 16;  // interrupt vectors for 0xFFE0, 0xFFE2, ... 0xFFFE

struct BuiltInImage {
  const char* text;        // image text, zero-terminated
  size_t length;           // characters of text
  const uint32_t* vectors; // kVectorCount entries
  const char* description;
  uint8_t instrumentType;
};

const BuiltInImage& EmbeddedFirmwareImage();
