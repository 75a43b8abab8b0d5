#include "orva_bsl_host.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "bsl_frame.h"
#include "firmware_file_name.h"

namespace {

// The check the built-in image must pass: its length and the sum of its
// character codes, fixed for this build's firmware.
constexpr size_t kBuiltInImageLength = 119562;
constexpr uint64_t kBuiltInImageSum = 6545597;

constexpr size_t kBootGuardWordLength = 4;

}  // namespace

OrvaBSLHost::OrvaBSLHost(OrvaLog* log, const BuiltInImage& image, LineClock* clock) : OrvaSerial(log, clock) {
  InstallBuiltInImage(image);
  commandBuffer_.reset(new (std::nothrow) char[kFrameBufferSize]);
  payloadBuffer_.reset(new (std::nothrow) char[kFrameBufferSize]);
  if (!commandBuffer_ || !payloadBuffer_) constructorResult_ = kBSLNoMemory;
}

OrvaBSLHost::~OrvaBSLHost() { BSLClose(); }

void OrvaBSLHost::InstallBuiltInImage(const BuiltInImage& image) {
  description_.assign(image.description, strnlen(image.description, kDescriptionSize));
  instrumentType_ = image.instrumentType;
  std::memcpy(vectors_, image.vectors, sizeof vectors_);

  // The buffer is sized for the text actually supplied, so a text of the
  // wrong length fails the check below rather than overrunning the buffer.
  imageText_.reset(new (std::nothrow) char[image.length + 1]());
  if (!imageText_) {
    constructorResult_ = kBSLNoMemory;
    return;
  }
  uint64_t sum = 0;
  for (size_t i = 0; i < image.length; ++i) {
    imageText_[i] = image.text[i];
    sum += static_cast<unsigned char>(image.text[i]);
  }
  imageLength_ = static_cast<uint32_t>(image.length);
  if (image.length != kBuiltInImageLength || sum != kBuiltInImageSum) constructorResult_ = kBSLBadBuiltInImage;
}

int32_t OrvaBSLHost::SetBootGuardWord(const std::string& word) {
  // The word becomes part of a command line to the instrument: anything but
  // four letters could change what that command does.
  if (word.size() != kBootGuardWordLength) return kBSLOutOfRange;
  for (char c : word) {
    if (c < 'A' || c > 'Z') return kBSLOutOfRange;
  }
  bootGuardWord_ = word;
  return kBSLOk;
}

bool OrvaBSLHost::ReportProgress(uint32_t total, uint32_t done, int32_t stage, char kind) {
  if (!progress_ || !progressHook_) return true;
  return progressHook_(total, done, stage, kind);
}

void OrvaBSLHost::Log(uint32_t level, const char* format, ...) const {
  if (!log()) return;
  va_list args;
  va_start(args, format);
  log()->LogPrintV(level, "OrvaBSL", format, args);
  va_end(args);
}
