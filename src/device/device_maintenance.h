// Commands that act on the instrument as a whole: erasing its stored data and
// reading or setting its clock.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// How long an instrument has to confirm the erase of its stored data ("yes").
constexpr uint32_t kEraseAnswerMs = 17000;

// Erases the logger's stored data after checking that the instrument reports
// the device name the channel's record holds (first 8 characters, exact
// case). Returns 1, -37 (the name could not be read or differs), -65 (the
// data memory is broken, or the instrument did not confirm), -30 or an
// exchange code.
int32_t EraseData(Humo_Protocol& channel);

// Instrument time: seconds since 2000-01-01 00:00:00 in the instrument's
// local time, which this system sets to the computer's local time.
constexpr int64_t kUnixTimeOf2000 = 946684800;

// mode 1 sets the clock to *instrumentTime, or to now when it is absent or 0
// (now is then returned in it); a negative time is refused (-11). Other modes
// read the clock into *instrumentTime (required: -10), -1 after a failure (0
// when the instrument reported a time outside the range). Returns 1, -1
// (no clock commands), -30 or an exchange code.
int32_t DeviceTime(Humo_Protocol& channel, int32_t* instrumentTime, int mode);
