// What a firmware file's name says about it: a description for the window,
// the instrument type its leading code names, and the firmware version.
// Example: "HR 1-38.txt" gives "HR 1.38", type 14 (HandRead), version 138.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t kDescriptionSize = 64;  // characters, without terminator

struct FirmwareFileName {
  std::string description;  // at most kDescriptionSize characters
  uint8_t instrumentType = 0;  // 0 when the name's code is no known type
  int32_t version = 0;         // 0 when the name holds no usable number
};

// The instrument type (1..21) whose code equals `code` in upper case, or 0.
uint8_t InstrumentTypeForCode(const std::string& code);

// The path may use '/' or '\' between folders; only the last part counts.
FirmwareFileName ParseFirmwareFileName(const std::string& path);
