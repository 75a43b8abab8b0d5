// Memory contents described by an image text, for comparing an image with
// other readers and with flash: "@" and a hexadecimal address of at most
// five digits, then the data as hexadecimal fields; white space between
// fields is passed over and "q" ends the text. Two forms:
//  - TI-Text: each byte two digits ("@1100\n31 40 00 0A\nq");
//  - the loader host's image text: each 16-bit word four digits, most
//    significant first, the address five digits, nothing between
//    ("@011004031000A").
#pragma once

#include <cstdint>
#include <map>
#include <string>

using MemoryBytes = std::map<uint32_t, uint8_t>;

enum class ImageTextForm { kTiTextBytes, kLoaderWords };

// Empty map when the text is not well formed.
MemoryBytes ImageTextBytes(const std::string& text, ImageTextForm form = ImageTextForm::kLoaderWords);
