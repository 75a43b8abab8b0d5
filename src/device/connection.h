// Opening and closing a connection to an instrument, logging in to it, and
// agreeing on a baud rate. Host and instrument are kept at one rate: the
// host follows only a change the instrument has confirmed.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// Opens the port of `params` at 9600 baud (unless the channel is still
// connected), sets up the radio module when asked, and logs in. The caller's
// baud code and device name are updated. Returns a positive value or a code
// (-10, -11, -13, -20, -23, -33, -60, a link failure or a login failure).
int32_t ConnectDevice(Humo_Protocol& channel, ConnectionParams* params);

// Logs in on an open connection: over a radio by device name (found by
// query when empty, with one wake sequence when nobody answers); over a
// serial line by identification, then moves to the rate of `*baudCode` when
// the instrument can (rates it cannot take keep the connection at 9600).
// `deviceName` (9 bytes) and `*baudCode` are updated. Returns 1 or a code.
int32_t DeviceLogin(Humo_Protocol& channel, char* deviceName, const char* reserved, uint8_t* baudCode);

// Moves the instrument to `rate` with "set -baud". Returns 1, -1 (old
// firmware), -30, -21 or another exchange code. Hearing nothing when asking
// for 9600 counts as success: the instrument has already changed its rate.
int32_t SetBaudCommand(Humo_Protocol& channel, int32_t rate);

// Ends the connection: a serial instrument back to 9600, a radio instrument
// logged out (unless `skipLogout`), the record cleared, the port closed or
// kept open at 9600. Returns 1, 0 when nothing was connected, or -22.
int32_t DisconnectDevice(Humo_Protocol& channel, int skipLogout);
