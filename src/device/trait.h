// The instrument's hardware trait: radio and cellular modem fitted.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// Reads (mode other than 1) or writes (mode 1) the trait. Instruments that
// cannot report it have it derived: a RelayBase always has a radio; others
// are asked for their radio version. Returns 1, 0 (nothing learnt), -11 (no
// valid mark to write), -12 (cannot be written), -30 or an exchange code.
int32_t TraitCommand(Humo_Protocol& channel, uint32_t* trait, int mode);

// -1 when the channel's trait is not valid, else 1 with a radio, 0 without.
int32_t TraitHasRadio(const Humo_Protocol& channel);
// -1 when the channel's trait is not valid, else 1 for a Tl30 with a
// cellular modem, 0 otherwise.
int32_t TraitHasCellular(const Humo_Protocol& channel);
