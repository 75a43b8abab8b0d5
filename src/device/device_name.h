// The rule a device name (the login name of a radio instrument) must follow.
#pragma once

#include <cstdint>

// 1 for a valid name; otherwise, in this order: -53 absent or empty, -54
// longer than 8 characters, -52 a command word of the instrument, -50 a
// space, control character, DEL or byte 255, -51 one of ? \ " / < > * | : ; ,
// -56 a byte above 127.
int32_t CheckDeviceName(const char* name);
