#include "ti_text_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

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

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Line and column (from 1) of `at` in the file starting at `data`.
void placeOf(const char* data, const char* at, uint32_t* line, uint32_t* column) {
  *line = 1;
  const char* lineStart = data;
  for (const char* p = data; p < at; ++p) {
    if (*p == '\n') {
      ++*line;
      lineStart = p + 1;
    }
  }
  *column = static_cast<uint32_t>(at - lineStart) + 1;
}

// Checks that every white-space-separated token of [from, to) is bytes: an
// even number of hexadecimal digits. The number of digits, or -1 with the
// place of the first damaged token in `fault`.
int64_t countByteDigits(const char* data, const char* from, const char* to, TITextFault* fault) {
  int64_t digits = 0;
  for (const char* p = from; p < to;) {
    if (isBlank(*p)) {
      ++p;
      continue;
    }
    const char* token = p;
    for (; p < to && !isBlank(*p); ++p) {
      if (hexValue(*p) >= 0) continue;
      fault->kind = TITextFault::Kind::NotHexDigit;
      placeOf(data, p, &fault->line, &fault->column);
      return -1;
    }
    if ((p - token) % 2 != 0) {
      fault->kind = TITextFault::Kind::OddDigits;
      placeOf(data, token, &fault->line, &fault->column);
      return -1;
    }
    digits += p - token;
  }
  return digits;
}

// The memory a written section covers: its data bytes from its address.
struct Written {
  uint32_t start;
  uint64_t end;  // one past the last byte
  const char* header;
};

// Whether two written sections share an address: the pair in file order in
// `fault`.
bool findOverlap(const char* data, std::vector<Written> written, TITextFault* fault) {
  std::sort(written.begin(), written.end(), [](const Written& a, const Written& b) {
    return a.start != b.start ? a.start < b.start : a.header < b.header;
  });
  const Written* reaching = nullptr;  // of the sections so far, the one that reaches furthest
  for (const Written& w : written) {
    if (reaching && w.start < reaching->end) {
      const Written* first = reaching->header < w.header ? reaching : &w;
      const Written* second = first == reaching ? &w : reaching;
      uint32_t column = 0;
      fault->kind = TITextFault::Kind::Overlap;
      fault->firstAddress = first->start;
      placeOf(data, first->header, &fault->firstLine, &column);
      fault->secondAddress = second->start;
      placeOf(data, second->header, &fault->secondLine, &column);
      fault->sharedAddress = w.start;
      return true;
    }
    if (!reaching || w.end > reaching->end) reaching = &w;
  }
  return false;
}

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

TITextVerdict ConvertTIText(const char* data, size_t size, std::string* imageText, uint32_t vectors[kVectorCount],
                            TITextFault* fault) {
  TITextFault unused;
  if (!fault) fault = &unused;
  *fault = TITextFault();
  for (size_t i = 0; i < kVectorCount; ++i) vectors[i] = 0xFFFF;
  if (size == 0 || data[0] != '@') return TITextVerdict::NotTIText;
  const char* quit = static_cast<const char*>(std::memchr(data, 'q', size));
  if (!quit) return TITextVerdict::NotTIText;

  // Room for every case: per section a six-character header and up to three
  // completion digits, plus every digit of the data.
  size_t sections = 0;
  for (const char* p = data; p < quit; ++p) sections += (*p == '@');
  const size_t bound = sections * 9 + static_cast<size_t>(quit - data) + 1;
  std::vector<Written> written;
  try {
    imageText->resize(bound);
    written.reserve(sections);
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
    // One damaged character would shift every later digit: the whole file
    // is refused instead.
    const int64_t digits = countByteDigits(data, body, next, fault);
    if (digits < 0) return TITextVerdict::Invalid;

    const bool reserved = address >= kReservedSectionStart && address < kReservedSectionEnd;
    if (address >= kVectorTableStart && address < kVectorTableEnd) {
      if (!converter.vectorSection(address, body, next)) return TITextVerdict::Invalid;
      sawVectors = true;
    } else if (!reserved) {
      converter.programSection(address, body, next);
    }
    if (!reserved && digits > 0) written.push_back({address, address + static_cast<uint64_t>(digits / 2), section});
    section = next;
  }
  if (!sawVectors) return TITextVerdict::Invalid;
  // Flash only clears bits: a second write to an address would merge into
  // the first.
  if (findOverlap(data, std::move(written), fault)) return TITextVerdict::Invalid;
  imageText->resize(static_cast<size_t>(converter.end() - imageText->data()));
  return TITextVerdict::Converted;
}
