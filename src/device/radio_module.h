// The radio parameters: channel (RCH), sub-channel (RSCH) and version (RVER),
// on the radio module at the port (AT commands) or through a logger.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// Talks to the radio module on the port in its AT command mode. mode 1 sets
// the channel and sub-channel named in *bits and saves them; other modes read
// those of channel, sub-channel and version that *bits names and that have a
// destination (`version`: 9 bytes). *bits returns what succeeded.
// Returns 1, -35 (partial), -23 (no command mode), 0 (a write that nothing
// confirmed), -10 (no bits), or an exchange code.
int32_t Rq2Config(Humo_Protocol& channel, int32_t* radioChannel, int32_t* subChannel, char* version, int mode,
                  uint32_t* bits);

// Reads (mode 0) or sets (mode 1) the radio parameters of the instrument:
// through the logger's "get/set -rch/-rsch/-rver" on new firmware, through
// the logger's terminal pass-through to its radio module on old Tl3
// firmware, and from the local radio module on a radio connection.
// *bits as for Rq2Config. Returns 1, 0 or -45 (no radio found), -35, -12
// (writing over the radio), -21, -1 (no radio commands), -10, or a code.
int32_t MSRadioCommand(Humo_Protocol& channel, int32_t* radioChannel, int32_t* subChannel, char* version, int mode,
                       uint32_t* bits);
