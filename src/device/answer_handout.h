// Handing an exchange's answer to the caller's buffer, the same way for
// every exchange of the channel and of the sensor object.
#pragma once

#include <cstdint>

// After a failed exchange (`result` negative) the caller's buffer is emptied
// and *capacity becomes 0. After a successful one, at most *capacity - 1 of
// the `received` bytes of `raw` are copied and terminated, and *capacity
// becomes the copied length. `answer` and `capacity` may be nullptr; a
// capacity of 0 receives nothing. Returns how many received bytes did not
// fit (the caller logs them).
uint32_t HandOutAnswer(int32_t result, const char* raw, uint32_t received, char* answer, uint32_t* capacity);
