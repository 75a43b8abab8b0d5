// The image's file operations: loading TI-Text, writing the readable dump,
// and taking description, type and version from a file name.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "files.h"
#include "firmware_file_name.h"
#include "orva_bsl_host.h"
#include "ti_text_reader.h"

namespace {

// Image lengths are 32-bit: a file too large to give one counts as memory exhausted.
constexpr uint64_t kLargestFile = 0x3FFFFFFF;
constexpr uint32_t kDumpWordsPerLine = 8;

// Reads the whole file of `size` bytes into `data`: 1, -60, or a negated
// errno, with `opened` false when the file did not open. A file that
// shrinks while it is read ends early.
int32_t readWholeFile(const std::string& path, uint64_t size, std::string* data, bool* opened) {
  *opened = true;
  if (size > kLargestFile) return kBSLNoMemory;
  try {
    data->reserve(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return kBSLNoMemory;
  }
  const int32_t read = ReadFileHead(path, static_cast<size_t>(size), data, opened);
  return read < 0 ? read : kBSLOk;
}

}  // namespace

int32_t OrvaBSLHost::BSLLoadTIFile(const std::string& path) {
  const uint32_t start = DSMilliseconds();
  // A folder is no file: it is refused as reading one is refused, not
  // mistaken for a file too large to hold (some systems open it for
  // reading, others deny the access).
  uint64_t size = 0;
  bool opened = false;
  std::string data;
  int32_t rc = IsFolder(path) ? -EISDIR : FileSize(path, &size);
  if (rc == 0) rc = readWholeFile(path, size, &data, &opened);
  if (rc < 0 && !opened) {
    Log(kLogFailure, "BSLLoadTIFile got error %d trying to open datafile %s", -rc, path.c_str());
    return rc;
  }
  if (rc == kBSLNoMemory) return rc;
  if (rc < 0) {
    Log(kLogFailure, "BSLLoadTIFile failed with error %d (%d ms)", rc, static_cast<int>(DSMilliseconds() - start));
    return rc;
  }

  std::string text;
  uint32_t vectors[kVectorCount];
  TITextFault fault;
  TITextVerdict verdict = ConvertTIText(data.data(), data.size(), &text, vectors, &fault);
  data.clear();
  data.shrink_to_fit();
  switch (verdict) {
    case TITextVerdict::NotTIText:
      return kBSLBadFile;
    case TITextVerdict::NoMemory:
      return kBSLNoMemory;
    case TITextVerdict::Invalid:
      Log(kLogMilestone, "BSLLoadTIFile: file %s is not a valid TI-Text file (%d ms)", path.c_str(),
          static_cast<int>(DSMilliseconds() - start));
      LogFault(path, fault);
      return kBSLBadFile;
    case TITextVerdict::Converted:
      break;
  }

  std::unique_ptr<char[]> image(new (std::nothrow) char[text.size() + 1]);
  if (!image) return kBSLNoMemory;
  std::memcpy(image.get(), text.data(), text.size());
  image[text.size()] = '\0';
  imageText_ = std::move(image);
  imageLength_ = static_cast<uint32_t>(text.size());
  std::memcpy(vectors_, vectors, sizeof vectors_);
  imageFromFile_ = true;
  BSLParseFileName(path);
  Log(kLogMilestone, "BSLLoadTIFile loaded file %s (%d ms)", path.c_str(), static_cast<int>(DSMilliseconds() - start));
  return kBSLOk;
}

void OrvaBSLHost::LogFault(const std::string& path, const TITextFault& fault) const {
  switch (fault.kind) {
    case TITextFault::Kind::None:
      break;
    case TITextFault::Kind::NotHexDigit:
      Log(kLogFailure, "BSLLoadTIFile: file %s, line %u column %u: a data byte holds a character that is not a "
          "hexadecimal digit", path.c_str(), fault.line, fault.column);
      break;
    case TITextFault::Kind::OddDigits:
      Log(kLogFailure, "BSLLoadTIFile: file %s, line %u column %u: a data byte has lost a digit (odd number of "
          "hexadecimal digits)", path.c_str(), fault.line, fault.column);
      break;
    case TITextFault::Kind::Overlap:
      Log(kLogFailure, "BSLLoadTIFile: file %s: the section at 0x%X (line %u) and the section at 0x%X (line %u) "
          "both write address 0x%X", path.c_str(), fault.firstAddress, fault.firstLine, fault.secondAddress,
          fault.secondLine, fault.sharedAddress);
      break;
  }
}

int32_t OrvaBSLHost::BSLWriteTIFile(const std::string& path) {
  const uint32_t start = DSMilliseconds();
  std::string out;
  out.reserve(imageLength_ + imageLength_ / 16 + 64);
  const char* text = imageText();
  uint32_t counted = 0;
  for (uint32_t p = 0; p < imageLength_; ++p) {
    if (text[p] == '@') {
      // '@' and the five address digits, then the data on the next line.
      out.append(text + p, std::min<uint32_t>(6, imageLength_ - p));
      out += '\n';
      p += 5;
      counted = 0;
      continue;
    }
    out += text[p];
    if (++counted % (4 * kDumpWordsPerLine) == 0) out += '\n';
  }
  char vectorLines[96];
  std::snprintf(vectorLines, sizeof vectorLines, "\n@%X\n", kVectorTableStart);
  out += vectorLines;
  for (size_t i = 0; i < kVectorCount; ++i) {
    std::snprintf(vectorLines, sizeof vectorLines, "%04X", vectors_[i]);
    out += vectorLines;
    if ((i + 1) % kDumpWordsPerLine == 0) out += '\n';
  }

  // A dump that did not reach the disk whole is a failure, not a success.
  bool opened = false;
  const int32_t written = WriteWholeFile(path, out, &opened);
  if (written < 0) {
    Log(kLogFailure, opened ? "BSLWriteTIFile got error %d trying to write datafile %s"
                            : "BSLWriteTIFile got error %d trying to open datafile %s",
        -written, path.c_str());
    return written;
  }
  Log(kLogMilestone, "BSLWriteTIFile wrote file %s (%d ms)", path.c_str(), static_cast<int>(DSMilliseconds() - start));
  return kBSLOk;
}

void OrvaBSLHost::BSLParseFileName(const std::string& path) {
  FirmwareFileName name = ParseFirmwareFileName(path);
  description_ = name.description;
  instrumentType_ = name.instrumentType;
  firmwareVersion_ = name.version;
}
