/*
 * Builds the text frame for a loader command, with the checksum worked out over the same letter
 * and payload, and judges the loader's answer by its first two characters.
 */
#include "bsl_frame.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kChecksumModulus = 65535;
constexpr char kSeparator = '.';
}  // namespace

uint16_t BSLChecksum(char letter, const char* payload, size_t length) {
  // For 'g' without a payload the sum is 46 + 103 = 149, so the frame reads "g.0095" and a
  // carriage return.
  uint64_t sum = static_cast<unsigned char>(kSeparator) + static_cast<unsigned char>(letter);
  for (size_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(payload[i]);
  return static_cast<uint16_t>(sum % kChecksumModulus);
}

size_t BSLBuildFrame(char* buffer, char letter, const char* payload, size_t length) {
  if (length > kMaxFramePayload) return 0;
  buffer[0] = letter;
  // The payload may be null when the length is 0, and memcpy must not be given a null pointer.
  if (length > 0) std::memcpy(buffer + 1, payload, length);
  int tail = std::snprintf(buffer + 1 + length, kFrameBufferSize - 1 - length, "%c%04X\r", kSeparator,
                           BSLChecksum(letter, payload, length));
  return 1 + length + static_cast<size_t>(tail);
}

bool BSLAnswerAccepted(const char* answer, uint32_t count) {
  return (count >= 1 && answer[0] == '+') || (count >= 2 && answer[1] == '+');
}
