// Damaged TI-Text files are refused whole: one character that is not a
// hexadecimal digit, a byte that lost a digit or two sections writing the
// same address make the file not valid (-100), the image stays, and the
// error file names where the damage is. Each damage is applied to files as
// the three writers of TI-Text make them: the built-in firmware's file
// (firmware/make_hr_image.py), the simulator's flash writer and srec_cat.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "image_bytes.h"
#include "orva_bsl_host.h"
#include "temp_dir.h"
#include "ti_text_writer.h"

namespace {

// ---- The writers

std::string HandReadFile() { return ReadWholeFile(ORVA_FIRMWARE_FILE); }

// Flash with two sections of code and the reset vector.
std::string SimulatorFile() {
  std::vector<uint8_t> memory(0x10000, 0xFF);
  for (uint32_t i = 0; i < 0x50; ++i) memory[0x1100 + i] = static_cast<uint8_t>(i * 7 + 1);
  for (uint32_t i = 0; i < 0x20; ++i) memory[0x4000 + i] = static_cast<uint8_t>(0xA0 + i);
  memory[0xFFFE] = 0x00;
  memory[0xFFFF] = 0x11;
  return WriteTiText(memory);
}

// srec_cat's TI-Text of the built-in firmware's file; empty where srec_cat
// cannot be started.
std::string SrecCatFile() {
#ifdef _WIN32
  return std::string();
#else
  const std::string command = std::string("srec_cat '") + ORVA_FIRMWARE_FILE + "' -ti_txt -o - -ti_txt 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::string();
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
#endif
}

struct Writer {
  const char* name;
  std::string (*make)();
};

const Writer kWriters[] = {{"HandReadImage", HandReadFile}, {"SimulatorWriter", SimulatorFile}, {"SrecCat", SrecCatFile}};

// ---- Places in a file

// A section of the file: where its header starts, its data and its tokens.
struct Section {
  size_t header;
  uint32_t address;
  size_t dataFrom;
  size_t dataTo;
  std::vector<std::pair<size_t, size_t>> tokens;  // start, length
};

std::vector<Section> SectionsOf(const std::string& text) {
  std::vector<Section> sections;
  const size_t quit = text.find('q');
  for (size_t at = text.find('@'); at < quit; at = text.find('@', at + 1)) {
    Section s{at, static_cast<uint32_t>(std::stoul(text.substr(at + 1, 6), nullptr, 16)), text.find('\n', at) + 1, 0, {}};
    s.dataTo = std::min(text.find('@', at + 1), quit);
    for (size_t p = s.dataFrom; p < s.dataTo;) {
      if (std::isspace(static_cast<unsigned char>(text[p]))) {
        ++p;
        continue;
      }
      const size_t start = p;
      while (p < s.dataTo && !std::isspace(static_cast<unsigned char>(text[p]))) ++p;
      s.tokens.emplace_back(start, p - start);
    }
    sections.push_back(std::move(s));
  }
  return sections;
}

// The first program section with at least three tokens.
Section ProgramSection(const std::string& text) {
  for (const Section& s : SectionsOf(text)) {
    if (s.address < 0xFA00 && s.tokens.size() >= 3) return s;
  }
  ADD_FAILURE() << "no program section of three tokens";
  return Section{};
}

size_t BytesOf(const Section& s) {
  size_t digits = 0;
  for (const auto& token : s.tokens) digits += token.second;
  return digits / 2;
}

// "line L column C" of a byte offset.
std::string PlaceText(const std::string& text, size_t at) {
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t p = 0; p < at; ++p) {
    if (text[p] == '\n') {
      ++line;
      lineStart = p + 1;
    }
  }
  return "line " + std::to_string(line) + " column " + std::to_string(at - lineStart + 1);
}

size_t LineOf(const std::string& text, size_t at) {
  size_t line = 1;
  for (size_t p = 0; p < at; ++p) line += text[p] == '\n';
  return line;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Inserts `section` before the file's 'q', where its header then starts.
std::string BeforeQ(std::string text, const std::string& section) {
  text.insert(text.find('q'), section);
  return text;
}

// ---- The damages

// A damaged file and what the error file must say of it; an empty
// `logged` marks a file that stays valid, `sameBytes` one that must hold
// the original's bytes.
struct Damaged {
  std::string text;
  std::string logged;
  bool sameBytes = false;
  std::string imageEnd;  // what a valid file's image text ends with
};

Damaged Refused(std::string text, std::string logged) { return Damaged{std::move(text), std::move(logged), false, ""}; }
Damaged Valid(std::string text, bool sameBytes, std::string imageEnd = "") {
  return Damaged{std::move(text), "", sameBytes, std::move(imageEnd)};
}

struct Damage {
  const char* name;
  std::function<Damaged(const std::string& file)> apply;
};

std::string NotHexAt(const std::string& text, size_t at) {
  return PlaceText(text, at) + ": a data byte holds a character that is not a hexadecimal digit";
}

std::string OddAt(const std::string& text, size_t at) {
  return PlaceText(text, at) + ": a data byte has lost a digit";
}

std::string OverlapOf(const std::string& text, const Section& first, size_t secondHeader, uint32_t secondAddress,
                      uint32_t shared) {
  return "the section at 0x" + Hex(first.address) + " (line " + std::to_string(LineOf(text, first.header)) +
         ") and the section at 0x" + Hex(secondAddress) + " (line " + std::to_string(LineOf(text, secondHeader)) +
         ") both write address 0x" + Hex(shared);
}

const Damage kDamages[] = {
    {"LetterAtASectionsStart",
     [](const std::string& file) {
       std::string text = file;
       const size_t at = ProgramSection(text).tokens.front().first;
       text[at] = 'G';
       return Refused(text, NotHexAt(text, at));
     }},
    {"StrayDotInTheMiddle",
     [](const std::string& file) {
       std::string text = file;
       const Section s = ProgramSection(text);
       const size_t at = s.tokens[s.tokens.size() / 2].first + 1;
       text[at] = '.';
       return Refused(text, NotHexAt(text, at));
     }},
    {"ByteLostADigitAtASectionsEnd",
     [](const std::string& file) {
       std::string text = file;
       const auto last = ProgramSection(text).tokens.back();
       text.erase(last.first + last.second - 1, 1);
       return Refused(text, OddAt(text, last.first));
     }},
    {"OneDigitToken",
     [](const std::string& file) {
       std::string text = file;
       const size_t at = ProgramSection(text).tokens[1].first;
       text.insert(at, "A ");
       return Refused(text, OddAt(text, at));
     }},
    {"DamageInACrLfFile",
     [](const std::string& file) {
       std::string text = WithCrLf(file);
       const Section s = ProgramSection(text);
       const size_t at = s.tokens[s.tokens.size() / 2].first;
       text[at] = 'x';
       return Refused(text, NotHexAt(text, at));
     }},
    {"OverlapByOneByte",
     [](const std::string& file) {
       const Section s = ProgramSection(file);
       const uint32_t lastByte = s.address + static_cast<uint32_t>(BytesOf(s)) - 1;
       const std::string text = BeforeQ(file, "@" + Hex(lastByte) + "\n00 00\n");
       return Refused(text, OverlapOf(text, s, file.find('q'), lastByte, lastByte));
     }},
    {"WholeSectionTwice",
     [](const std::string& file) {
       const Section s = ProgramSection(file);
       const std::string copy = file.substr(s.header, s.dataTo - s.header);
       const std::string text = BeforeQ(file, copy);
       return Refused(text, OverlapOf(text, s, file.find('q'), s.address, s.address));
     }},
    // What stays valid.
    {"LowerCase",
     [](const std::string& file) {
       std::string text = file;
       for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
       return Valid(text, true);
     }},
    {"CrLf", [](const std::string& file) { return Valid(WithCrLf(file), true); }},
    {"OddSectionsBlankIsNoOverlap",
     [](const std::string& file) {
       return Valid(BeforeQ(file, "@1F000\n11 22 33\n@1F003\n44 55\n"), false, "@1F0002211FF33@1F0035544");
     }},
};

class TITextDamageTest : public ::testing::TestWithParam<std::tuple<Writer, Damage>> {
 protected:
  TITextDamageTest() : log_(dir_.file("error.txt"), kLogDetail), host_(&log_) {}

  int32_t load(const std::string& content) {
    std::ofstream(dir_.file("HR 1-39.txt"), std::ios::binary) << content;
    return host_.BSLLoadTIFile(dir_.file("HR 1-39.txt"));
  }

  TempDir dir_;
  OrvaLog log_;
  OrvaBSLHost host_;
};

TEST_P(TITextDamageTest, RefusesTheDamagedFileAndNamesTheDamage) {
  const auto& [writer, damage] = GetParam();
  const std::string file = writer.make();
  if (file.empty()) GTEST_SKIP() << writer.name << " cannot be run here";
  const Damaged damaged = damage.apply(file);
  const std::string imageBefore = host_.imageText();

  if (damaged.logged.empty()) {
    ASSERT_EQ(load(file), kBSLOk);
    const MemoryBytes original = ImageTextBytes(host_.imageText());
    ASSERT_EQ(load(damaged.text), kBSLOk) << ReadWholeFile(dir_.file("error.txt"));
    const std::string image = host_.imageText();
    if (damaged.sameBytes) {
      EXPECT_EQ(ImageTextBytes(image), original);
    }
    if (!damaged.imageEnd.empty()) {
      ASSERT_GE(image.size(), damaged.imageEnd.size());
      EXPECT_EQ(image.substr(image.size() - damaged.imageEnd.size()), damaged.imageEnd);
    }
    return;
  }
  EXPECT_EQ(load(damaged.text), kBSLBadFile);
  EXPECT_EQ(std::string(host_.imageText()), imageBefore);
  EXPECT_FALSE(host_.imageFromFile());
  const std::string log = ReadWholeFile(dir_.file("error.txt"));
  EXPECT_NE(log.find("is not a valid TI-Text file"), std::string::npos) << log;
  EXPECT_NE(log.find(damaged.logged), std::string::npos) << "missing: " << damaged.logged << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Files, TITextDamageTest, ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kDamages)),
                         [](const ::testing::TestParamInfo<std::tuple<Writer, Damage>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
