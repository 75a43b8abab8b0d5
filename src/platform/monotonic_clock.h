// The computer's monotonic clock, which no one sets: the time that passes,
// and sleeping.
#pragma once

#include <cstdint>

// Milliseconds since a moment fixed while the program runs.
uint64_t MonotonicMilliseconds();

// Sleeps the calling thread for at least `ms` milliseconds.
void SleepMilliseconds(uint32_t ms);
