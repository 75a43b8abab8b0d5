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
constexpr long kLargestFile = 0x3FFFFFFF;
constexpr uint32_t kDumpWordsPerLine = 8;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads the whole file into `data`: 1, -60, or a negated errno.
int32_t readWholeFile(FILE* f, std::string* data) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -errno;
  long length = std::ftell(f);
  if (length < 0) return -errno;
  if (length > kLargestFile) return kBSLNoMemory;
  if (std::fseek(f, 0, SEEK_SET) != 0) return -errno;
  try {
    data->resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return kBSLNoMemory;
  }
  size_t got = std::fread(data->data(), 1, data->size(), f);
  if (std::ferror(f)) return errno != 0 ? -errno : -EIO;
  data->resize(got);  // a file that shrank while being read ends early
  return kBSLOk;
}

}  // namespace

int32_t OrvaBSLHost::BSLLoadTIFile(const std::string& path) {
  const uint32_t start = DSMilliseconds();
  // A folder is no file: it is refused as reading one is refused, not
  // mistaken for a file too large to hold (some systems open it for
  // reading, others deny the access).
  const bool folder = IsFolder(path);
  errno = 0;
  File file(folder ? nullptr : std::fopen(path.c_str(), "rb"));
  const int err = folder ? EISDIR : file ? 0 : (errno != 0 ? errno : EIO);
  if (err != 0) {
    Log(kLogFailure, "BSLLoadTIFile got error %d trying to open datafile %s", err, path.c_str());
    return -err;
  }

  std::string data;
  int32_t rc = readWholeFile(file.get(), &data);
  file.reset();
  if (rc == kBSLNoMemory) return rc;
  if (rc < 0) {
    Log(kLogFailure, "BSLLoadTIFile failed with error %d (%d ms)", rc, static_cast<int>(DSMilliseconds() - start));
    return rc;
  }

  std::string text;
  uint32_t vectors[kVectorCount];
  TITextVerdict verdict = ConvertTIText(data.data(), data.size(), &text, vectors);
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

int32_t OrvaBSLHost::BSLWriteTIFile(const std::string& path) {
  const uint32_t start = DSMilliseconds();
  errno = 0;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    int err = errno != 0 ? errno : EIO;
    Log(kLogFailure, "BSLWriteTIFile got error %d trying to open datafile %s", err, path.c_str());
    return -err;
  }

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
  errno = 0;
  bool written = std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
  written = std::fclose(file.release()) == 0 && written;
  if (!written) {
    int err = errno != 0 ? errno : EIO;
    Log(kLogFailure, "BSLWriteTIFile got error %d trying to write datafile %s", err, path.c_str());
    return -err;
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
