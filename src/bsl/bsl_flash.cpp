// Flash operations on an attached loader: write address, erasing the
// information and main flash, uploading the image, sending the vectors.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsl_frame.h"
#include "bsl_memory_map.h"
#include "orva_bsl_host.h"

namespace {

constexpr uint32_t kBeforeVectorsMs = 50;
constexpr uint32_t kMainSegmentSize = 512;
constexpr uint32_t kSegmentsPerReport = 10;
constexpr uint32_t kBlockCharacters = 512;  // 256 bytes per 'W' frame
constexpr uint32_t kBlockBytes = kBlockCharacters / 2;
constexpr uint32_t kProgressStep = 512;     // image characters between reports
// One past the highest 32-bit address, hence the 64-bit type.
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;

int wholeSeconds(uint32_t ms) { return static_cast<int>(ms / 1000); }

}  // namespace

int32_t OrvaBSLHost::BSLSendAddress(uint32_t address, bool fiveDigits) {
  char text[16];
  int length = std::snprintf(text, sizeof text, fiveDigits ? "%05X" : "%04X", address);
  char answer[kMinAnswerBuffer];
  uint32_t ms = 0;
  // Stays the result when retries_ is 0, so a run without attempts isn't reported as a success.
  // The other retry loops here start the same way.
  int32_t result = kBSLNoAttempt;
  for (uint32_t attempt = 0; attempt < retries_; ++attempt) {
    result = BSLCommand('@', text, static_cast<uint32_t>(length), '\r', answer, &ms);
    if (result >= 0) break;
    DSPause(kLoaderRetryPauseMs);
  }
  if (result >= 0) {
    Log(kLogMilestone, "BSLSendAddress (%05X) successful", address);
  } else {
    Log(kLogFailure, "BSLSendAddress (%05X) failed with error %d", address, result);
  }
  return result;
}

int32_t OrvaBSLHost::EraseSegment(uint32_t address, bool fiveDigits) {
  char answer[kMinAnswerBuffer];
  uint32_t ms = 0;
  int32_t result = kBSLNoAttempt;
  for (uint32_t attempt = 0; attempt < retries_; ++attempt) {
    result = BSLCommand('X', &address, 1, '\r', answer, &ms, fiveDigits);
    if (result >= 0) break;
    DSPause(kLoaderRetryPauseMs);
  }
  return result;
}

// Erases upwards from start and stops at the first segment that fails; those before it stay
// erased. Starting at 0x1800 with two segments of 128 bytes, it erases at 0x1800 and 0x1880.
int32_t OrvaBSLHost::BSLEraseINFO(uint32_t start, uint32_t segmentCount, uint32_t segmentSize, bool fiveDigits) {
  const uint32_t begin = DSMilliseconds();
  int32_t result = kBSLOk;
  // Segments past the end of the address space would wrap to the bottom of
  // memory: nothing is erased then.
  if (start + uint64_t{segmentCount} * segmentSize > kAddressSpace) result = kBSLOutOfRange;
  uint32_t address = start;
  for (uint32_t segment = 0; segment < segmentCount && result > 0; ++segment) {
    result = EraseSegment(address, fiveDigits);
    if (result < 0) break;
    address += segmentSize;
  }
  const long ms = static_cast<long>(DSMilliseconds() - begin);
  if (result < 0) {
    Log(kLogFailure, "BSLEraseINFO failed with error %d (%ld ms)", result, ms);
  } else {
    Log(kLogMilestone, "BSLEraseINFO successful: %d segments @ %X (%ld ms)", static_cast<int>(segmentCount),
        start + segmentCount * segmentSize, ms);
  }
  return result;
}

// The end address is exclusive. A start inside the reserved area is refused before anything is
// erased, and a range that runs into the area from below continues above it.
int32_t OrvaBSLHost::BSLEraseFlash(uint32_t from, uint32_t to, bool fiveDigits) {
  if (InReservedArea(from)) return kBSLOutOfRange;
  const uint32_t begin = DSMilliseconds();
  // Used for progress only: 0x4400 to 0x5000 gives 0xC00 / 512 = 6 segments. Segments skipped in
  // the reserved area are counted as well.
  const uint32_t total = to > from ? (to - from) / kMainSegmentSize : 0;
  int32_t result = kBSLOk;
  uint32_t segment = 0;
  for (uint32_t address = from; address < to; ++segment) {
    // The report doubles as the point where a stop is noticed, so up to ten more segments may be
    // erased after the user asks for one.
    if (segment % kSegmentsPerReport == 0 &&
        !ReportProgress(total, (address - from) / kMainSegmentSize, 1, 'X')) {
      result = kBSLCancelled;
      break;
    }
    result = EraseSegment(address, fiveDigits);
    if (result < 0) break;
    if (to - address <= kMainSegmentSize) break;  // the last segment; stepping on could wrap
    address += kMainSegmentSize;
    // If the jump lands at or beyond the end address, the loop condition ends the erase.
    if (InReservedArea(address)) address = kAboveReserved;
  }
  // Sent after a failure or a stop as well, so the hook gets its closing report on every path
  // through the loop; its answer no longer matters.
  ReportProgress(total, total, 2, 'X');
  const long seconds = wholeSeconds(DSMilliseconds() - begin);
  if (result < 0) {
    Log(kLogFailure, "BSLEraseFlash failed with error %d (%ld s)", result, seconds);
  } else {
    Log(kLogMilestone, "BSLEraseFlash successful: segment %X to %X (%ld s)", from, to, seconds);
  }
  return result;
}

// The address must be that of the block's first byte. After a refusal it is sent again, so that
// the next attempt writes to the same place; after the last attempt there is nothing left to
// prepare.
int32_t OrvaBSLHost::SendBlock(const char* block, uint32_t length, uint32_t address, bool fiveDigits) {
  char answer[kMinAnswerBuffer];
  uint32_t ms = 0;
  int32_t result = kBSLNoAttempt;
  for (uint32_t attempt = 1; attempt <= retries_; ++attempt) {
    result = BSLCommand('W', block, length, '\r', answer, &ms);
    if (result >= 0) break;
    DSPause(kLoaderRetryPauseMs);
    if (attempt == retries_) break;
    // The loader may have moved its write address with the refused block.
    int32_t rc = BSLSendAddress(address, fiveDigits);
    if (rc < 0) return rc;
  }
  return result;
}

// Walks the image, in which each section is '@', five address digits and then data digits. Data is
// gathered into blocks of 512 characters, and a block goes out when it is full, when a new section
// starts or when the image ends.
int32_t OrvaBSLHost::BSLSendFirmware(bool fiveDigits) {
  const uint32_t begin = DSMilliseconds();
  if (!imageText_ || imageLength_ == 0) return kBSLMissingArgument;
  const char* text = imageText_.get();
  if (text[0] != '@') return kBSLOutOfRange;
  if (!payloadBuffer_) return kBSLNoMemory;

  // The block sits in the buffer that the numeric BSLCommand formats into. Until it is accepted,
  // only the text overload may be used, as SendBlock and BSLSendAddress do; the numeric one would
  // overwrite the block before a retry.
  char* block = payloadBuffer_.get();
  uint32_t blockLength = 0;
  uint32_t address = 0;
  int32_t result = kBSLOk;
  uint32_t p = 0;
  while (p < imageLength_ && result >= 0) {
    // A marker moves p by 6 and can step over a multiple of 512, from 510 to 516 for example; that
    // report, and its chance to stop, is then left out.
    if (p % kProgressStep == 0 && !ReportProgress(imageLength_, p, 1, 'W')) {
      result = kBSLCancelled;
      break;
    }
    if (text[p] == '@') {
      // The gathered data belongs to the previous section and must go out before the write address
      // changes.
      if (blockLength > 0) {
        result = SendBlock(block, blockLength, address, fiveDigits);
        if (result < 0) break;
        blockLength = 0;
      }
      if (imageLength_ - p < 6) {  // a marker without its five digits
        result = kBSLOutOfRange;
        break;
      }
      char digits[6] = {};
      // The image always carries five digits. For four-digit addressing the first is skipped, so
      // "@04400" gives "4400"; this loses nothing only for addresses up to 0xFFFF, which
      // BSLCheckImage checks beforehand.
      std::memcpy(digits, fiveDigits ? text + p + 1 : text + p + 2, fiveDigits ? 5 : 4);
      p += 6;
      address = static_cast<uint32_t>(std::strtoul(digits, nullptr, 16));
      result = BSLSendAddress(address, fiveDigits);
      continue;
    }
    block[blockLength++] = text[p++];
    if (blockLength == kBlockCharacters) {
      result = SendBlock(block, blockLength, address, fiveDigits);
      if (result < 0) break;
      // 512 characters are 256 bytes, so after a block at 0x4400 the next belongs at 0x4500. No
      // address is sent between the two: the loader is relied on to advance by itself, and this
      // copy serves the retries.
      address += kBlockBytes;
      blockLength = 0;
    }
  }
  // The last block is usually shorter than 512 characters. After a failure or a stop it is not
  // sent.
  if (blockLength > 0 && result > 0) result = SendBlock(block, blockLength, address, fiveDigits);

  const int seconds = wholeSeconds(DSMilliseconds() - begin);
  ReportProgress(imageLength_, imageLength_, 2, 'W');
  if (result < 0) {
    Log(kLogFailure, "BSLSendFirmware failed with error %d (%d s)", result, seconds);
  } else {
    Log(kLogMilestone, "BSLSendFirmware successful (%d s)", seconds);
  }
  return result;
}

// Sends all vectors as four-digit numbers in one frame and waits for '+', where the other flash
// commands wait for a carriage return. It formats into the payload buffer, so no block may be
// pending there.
int32_t OrvaBSLHost::BSLSendVectors() {
  DSPause(kBeforeVectorsMs);
  char answer[kMinAnswerBuffer];
  uint32_t ms = 0;
  int32_t result = kBSLNoAttempt;
  for (uint32_t attempt = 0; attempt < retries_; ++attempt) {
    result = BSLCommand('V', vectors_, kVectorCount, '+', answer, &ms, false);
    if (result >= 0) break;
    DSPause(kLoaderRetryPauseMs);
  }
  if (result < 0) {
    Log(kLogFailure, "BSLSendVectors failed with error %d", result);
  } else {
    Log(kLogMilestone, "BSLSendVectors successful");
  }
  return result;
}
