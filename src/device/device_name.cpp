/*
 * Checks a device name against length, command words and characters, in that order; the first rule
 * broken decides the code. Case counts, so "show" is reserved but "Show" passes.
 */
#include "device_name.h"

#include <cstring>

#include "channel_codes.h"

namespace {

// The instrument's command vocabulary (compared case-sensitively).
constexpr const char* kReservedWords[] = {
    "ERROR", "Unsupported", "volt", "show", "yes",  "hertz", "time",   "dump", "erase",
    "login", "logout",      "query", "help", "temp", "scan",  "term",   "ping", "post",
    "get",   "set",         "teltst", "ack", "nack", "OK",    "boot",
};

constexpr size_t kMaxNameLength = 8;

}  // namespace

int32_t CheckDeviceName(const char* name) {
  if (!name || !*name) return kDeviceNameEmpty;
  if (strnlen(name, kMaxNameLength + 1) > kMaxNameLength) return kDeviceNameTooLong;
  for (const char* word : kReservedWords) {
    if (std::strcmp(name, word) == 0) return kDeviceNameReservedWord;
  }
  for (const char* p = name; *p; ++p) {
    // As a signed char, a byte above 127 would be negative and fall under the test for 32 and
    // below.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 32 || c == 127 || c == 255) return kDeviceNameBadCharacter;
    if (std::strchr("?\\\"/<>*|:;,", c)) return kDeviceNameReservedCharacter;
    if (c > 127) return kDeviceNameHighByte;
  }
  return 1;
}
