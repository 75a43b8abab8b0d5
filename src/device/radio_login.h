// Reaching an instrument over the radio: discovery by "query", login by
// device name, and the wake sequence that rouses sleeping radio instruments.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// mode 1: discovers a device name into `destination` (9 bytes), which changes
// only on success. Other positive modes: the raw answer into `destination`,
// whose capacity is `mode`. Makes one exchange per pass, the channel's tries
// passes. Returns 1, -10 (mode 0 or no destination), -11 (negative mode),
// -22 (no answers), -33 (the query is echoed: a relay), -40 or a code.
int32_t QueryCommand(Humo_Protocol& channel, char* destination, int mode);

// Sends "login <name>" (or "login" without a name). Returns 1, -54 (a name
// longer than 8 characters, nothing sent), -30 or an exchange code.
int32_t LoginCommand(Humo_Protocol& channel, const char* deviceName);

// Sends the wake sequence: 909 single carriage returns, paced by the
// channel's wake packet pause (about 50 s on a real radio). Returns 1, -40
// when cancelled, or the link's code when the port stops taking bytes.
int32_t SendWake(Humo_Protocol& channel);
