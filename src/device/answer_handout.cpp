/*
 * Copies a received answer into a caller's buffer as terminated text, cut to fit.
 */
#include "answer_handout.h"

#include <cstring>

uint32_t HandOutAnswer(int32_t result, const char* raw, uint32_t received, char* answer, uint32_t* capacity) {
  if (result < 0) {
    if (answer && capacity && *capacity > 0) answer[0] = '\0';
    if (capacity) *capacity = 0;
    return 0;
  }
  if (!answer || !capacity || *capacity == 0) return 0;
  // One byte stays free for the terminator: 10 bytes received into a capacity of 8 copy 7 and
  // return 3.
  const uint32_t copied = received < *capacity - 1 ? received : *capacity - 1;
  std::memcpy(answer, raw, copied);
  answer[copied] = '\0';
  *capacity = copied;
  return received - copied;
}
