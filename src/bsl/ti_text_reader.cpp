#include "ti_text_reader.h"

#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Value of a hexadecimal digit, or -1.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
  return table;
}();

inline int hexValue(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

const char kUpperDigits[] = "0123456789ABCDEF";

// Collects hexadecimal digits four at a time from [from, to), skipping
// anything else, and hands each group to `word` in memory-word order
// (d2 d3 d0 d1). Returns how many digits were left over (0..3), with the
// leftovers in `rest`.
template <typename WordSink>
int collectWords(const char* from, const char* to, char rest[4], WordSink&& word) {
  int n = 0;
  for (const char* p = from; p < to; ++p) {
    if (hexValue(*p) < 0) continue;
    rest[n++] = *p;
    if (n == 4) {
      if (!word(rest)) return -1;
      n = 0;
    }
  }
  return n;
}

// Reads the section address after '@': optional blanks, then hex digits.
// Returns false when there are none or the value exceeds five digits.
bool readAddress(const char* p, const char* end, uint32_t* address, const char** after) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  uint32_t value = 0;
  int digits = 0;
  for (; p < end && hexValue(*p) >= 0; ++p, ++digits) {
    value = value * 16 + static_cast<uint32_t>(hexValue(*p));
    if (value > kHighestImageAddress) return false;
  }
  *address = value;
  *after = p;
  return digits > 0;
}

class Converter {
 public:
  Converter(char* out, uint32_t* vectors) : out_(out), vectors_(vectors) {}

  void programSection(uint32_t address, const char* from, const char* to) {
    *out_++ = '@';
    for (int shift = 16; shift >= 0; shift -= 4) *out_++ = kUpperDigits[(address >> shift) & 0xF];
    char rest[4];
    int left = collectWords(from, to, rest, [this](const char* d) {
      appendWord(d);
      return true;
    });
    if (left > 0) {
      for (int i = left; i < 4; ++i) rest[i] = 'F';
      appendWord(rest);
    }
  }

  bool vectorSection(uint32_t address, const char* from, const char* to) {
    size_t index = (address - kVectorTableStart) / 2;
    char rest[4];
    int left = collectWords(from, to, rest, [&](const char* d) {
      if (index >= kVectorCount) return false;  // runs past 0xFFFE
      vectors_[index++] = static_cast<uint32_t>(hexValue(d[2]) << 12 | hexValue(d[3]) << 8 |
                                                hexValue(d[0]) << 4 | hexValue(d[1]));
      return true;
    });
    return left == 0;
  }

  char* end() const { return out_; }

 private:
  void appendWord(const char* d) {
    out_[0] = d[2];
    out_[1] = d[3];
    out_[2] = d[0];
    out_[3] = d[1];
    out_ += 4;
  }

  char* out_;
  uint32_t* vectors_;
};

}  // namespace

TITextVerdict ConvertTIText(const char* data, size_t size, std::string* imageText,
                            uint32_t vectors[kVectorCount]) {
  for (size_t i = 0; i < kVectorCount; ++i) vectors[i] = 0xFFFF;
  if (size == 0 || data[0] != '@') return TITextVerdict::NotTIText;
  const char* quit = static_cast<const char*>(std::memchr(data, 'q', size));
  if (!quit) return TITextVerdict::NotTIText;

  // Room for every case: per section a six-character header and up to three
  // completion digits, plus every digit of the data.
  size_t sections = 0;
  for (const char* p = data; p < quit; ++p) sections += (*p == '@');
  const size_t bound = sections * 9 + static_cast<size_t>(quit - data) + 1;
  try {
    imageText->resize(bound);
  } catch (const std::bad_alloc&) {
    return TITextVerdict::NoMemory;
  } catch (const std::length_error&) {
    return TITextVerdict::NoMemory;
  }

  Converter converter(imageText->data(), vectors);
  bool sawVectors = false;
  const char* section = data;
  while (section < quit) {
    const char* next = static_cast<const char*>(std::memchr(section + 1, '@', static_cast<size_t>(quit - section - 1)));
    if (!next) next = quit;
    uint32_t address = 0;
    const char* afterAddress = nullptr;
    if (!readAddress(section + 1, next, &address, &afterAddress)) return TITextVerdict::Invalid;
    const char* lineEnd =
        static_cast<const char*>(std::memchr(afterAddress, '\n', static_cast<size_t>(next - afterAddress)));
    if (!lineEnd) return TITextVerdict::Invalid;
    const char* body = lineEnd + 1;

    if (address >= kVectorTableStart && address < kVectorTableEnd) {
      if (!converter.vectorSection(address, body, next)) return TITextVerdict::Invalid;
      sawVectors = true;
    } else if (!(address >= kReservedSectionStart && address < kReservedSectionEnd)) {
      converter.programSection(address, body, next);
    }
    section = next;
  }
  if (!sawVectors) return TITextVerdict::Invalid;
  imageText->resize(static_cast<size_t>(converter.end() - imageText->data()));
  return TITextVerdict::Converted;
}
