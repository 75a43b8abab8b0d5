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

// The path may use '/' or '\' between folders; only the last part counts.
FirmwareFileName ParseFirmwareFileName(const std::string& path);
