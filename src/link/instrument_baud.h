// The rate an instrument's serial line runs at wherever no other rate was
// agreed: its command prompt after power-up, its loader's first exchange,
// and where every connection begins and ends.
#pragma once

#include <cstdint>

inline constexpr int32_t kInstrumentBaud = 9600;
