// Reading and writing an instrument's settings as a whole: one member per
// selected setting, in a fixed order, reconnecting when a serial instrument
// stops answering.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// mode 0 reads the settings that *mask selects from the instrument into the
// channel's record and then copies that record to *record. mode 1 first puts
// *record in place of the channel's record (identity and capabilities
// included) and writes the selected settings from it; *record is not
// changed. *mask returns the bits that succeeded.
//
// Returns 1; -35 when some settings failed; -1 when a selection produced no
// success at all; -10 (no record or mask), -11 (other modes), -13 (an old
// logger below 1.10), -21 (the instrument stopped answering and could not be
// reconnected), -32, -33, -36 or -40.
int32_t DeviceSettings(Humo_Protocol& channel, DeviceSettingsRecord* record, uint32_t* mask, int mode);
