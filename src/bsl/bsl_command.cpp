// One command frame to the loader and the judging of its answer.
#include <cstdio>
#include <cstring>

#include "bsl_frame.h"
#include "orva_bsl_host.h"

namespace {
constexpr uint32_t kAnswerTimeoutMs = 1000;
}  // namespace

// Turns the numbers into one run of hexadecimal digits without separators and passes it to the
// text overload, which does the sending. With four digits, 0x1000 and 0x2F become "1000002F".
int32_t OrvaBSLHost::BSLCommand(char letter, const uint32_t* numbers, uint32_t count, char awaited, char* answer,
                                uint32_t* milliseconds, bool fiveDigits) {
  if (!connected_) return kBSLNotConnected;
  if (count > kMaxFrameNumbers) return kBSLOutOfRange;
  if (count > 0 && !numbers) return kBSLMissingArgument;
  if (!payloadBuffer_) return kBSLNoMemory;
  // 128 numbers of five digits would not fit a frame: the payload limit
  // bounds what is formatted.
  char* payload = payloadBuffer_.get();
  size_t length = 0;
  for (uint32_t i = 0; i < count; ++i) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, fiveDigits ? "%05X" : "%04X", numbers[i]);
    // At five digits 102 numbers make 510 characters and pass; the 103rd would reach 515 and is
    // refused before anything is sent.
    if (length + static_cast<size_t>(n) > kMaxFramePayload) return kBSLOutOfRange;
    std::memcpy(payload + length, digits, static_cast<size_t>(n));
    length += static_cast<size_t>(n);
  }
  payload[length] = '\0';
  return BSLCommand(letter, length > 0 ? payload : nullptr, static_cast<uint32_t>(length), awaited, answer,
                    milliseconds);
}

// A failed write, wait or read is logged and remembered but doesn't end the exchange. The answer
// is judged last, so an accepted one counts as success even after a link error.
int32_t OrvaBSLHost::BSLCommand(char letter, const char* payload, uint32_t length, char awaited, char* answer,
                                uint32_t* milliseconds) {
  if (!connected_) return kBSLNotConnected;
  if (length > kMaxFramePayload) return kBSLOutOfRange;
  if (!answer || (!payload && letter != 'g')) return kBSLMissingArgument;
  if (!commandBuffer_) return kBSLNoMemory;
  char* frame = commandBuffer_.get();
  size_t frameLength = BSLBuildFrame(frame, letter, payload, payload ? length : 0);

  const uint32_t start = DSMilliseconds();
  DSPurge(1);
  int32_t result = 0;

  uint32_t written = 0;
  int32_t rc = DSWrite(frame, static_cast<uint32_t>(frameLength), &written);
  if (rc < 0) {
    Log(kLogFailure, "BSLCommand got unexpected response (%d) from DCommWrite", rc);
    result = rc;
  }
  // A wait that ends without the character is no failure: what came is judged.
  rc = DSWait(kAnswerTimeoutMs, awaited);
  if (rc < 0) {
    Log(kLogFailure, "BSLCommand got unexpected response (%d) from DCommWait", rc);
    result = rc;
  }
  uint32_t got = 0;
  rc = DSRead(answer, kMaxAnswerCharacters, &got);
  if (rc < 0) {
    Log(kLogFailure, "BSLCommand got unexpected response (%d) from DCommRead", rc);
    result = rc;
  }
  // Up to 20 characters are read, so the caller's buffer must hold kMinAnswerBuffer (21) bytes for
  // this terminator.
  answer[got] = '\0';
  // Silence replaces any link error noted above, so callers see kBSLNotConnected whatever the
  // cause.
  if (got == 0) result = kBSLNotConnected;
  if (milliseconds) *milliseconds = DSMilliseconds() - start;

  // Acceptance needs at least one character, so the count returned is positive and can't be
  // mistaken for an error code.
  if (BSLAnswerAccepted(answer, got)) return static_cast<int32_t>(got);
  return result < 0 ? result : kBSLRefused;
}
