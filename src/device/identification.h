// Identification: what instrument is on the channel, which firmware it runs,
// and so which commands it supports.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// Identifies the instrument with "get -ver" into the channel's record (class,
// class name, new-firmware flag, version text and number, capabilities). An
// old Tl3 logger refuses "get -ver" twice; it is then read through "show"
// unless `skipShow` is set. Returns 1, -80 or -81 (the bootstrap loader
// answered), -21, -30, -32 or another exchange code; a failure clears the
// identity.
int32_t VerCommand(Humo_Protocol& channel, int skipShow);

// Reads an old Tl3 logger's "show" answer. With `nameDestination` (9 bytes)
// only the device name is extracted into it; otherwise name, version, radio
// mode, wake interval and resets go into the channel. Returns 1, -11 (new
// firmware), -13 (version below 1.10), -30 or an exchange code.
int32_t ParseShowCommand(Humo_Protocol& channel, char* nameDestination);
