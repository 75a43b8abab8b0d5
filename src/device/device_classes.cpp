/*
 * Maps the type word of a version answer to a class, and the class to its name, capability bits
 * and count. The class number is the index into one table, which both lookups share.
 * SetCapabilities works on a record whose class, firmware flag and version are already filled in,
 * and serialLogin later tests the resulting mask before it asks for another baud rate.
 */
#include "device_classes.h"

#include <cstring>

namespace {

struct ClassEntry {
  const char* typeWord;  // nullptr: no version answer names this class
  const char* name;
};

// The position of an entry is its DeviceClass value, so entries must keep the order of the enum:
// "TL30" at index 3 is kClassTl30.
constexpr ClassEntry kClasses[] = {
    {nullptr, "Unknown"},        {nullptr, "Unknown Logger"}, {"TL3", "Tl3"},
    {"TL30", "Tl30"},            {"RB", "RelayBase"},         {"HB", "HubBase"},
    {"TL3B", "Tl3b"},            {nullptr, "Generic"},        {"HCD", "Humo Comm Dev"},
    {"HUMO_CAL", "Humo Calibrator"}, {"HR", "HandRead"},      {"NX7", "nX7"},
    {"QLG", "QLG2"},             {nullptr, "END of List"},
};
constexpr int kClassCount = sizeof kClasses / sizeof kClasses[0];

// Adds `bits` to `mask` when the version has reached `since`.
void addFrom(uint32_t* mask, int32_t version, int32_t since, uint32_t bits) {
  if (version >= since) *mask |= bits;
}

}  // namespace

int8_t DeviceClassOfWord(const char* upperWord) {
  if (!upperWord) return kClassUnknown;
  for (int c = 0; c < kClassEndOfList; ++c) {
    // Whole words are compared, so "TL30" does not stop at the earlier "TL3". Lower case does not
    // match.
    if (kClasses[c].typeWord && std::strcmp(upperWord, kClasses[c].typeWord) == 0) {
      return static_cast<int8_t>(c);
    }
  }
  return kClassUnknown;
}

const char* DeviceClassName(int deviceClass) {
  if (deviceClass < 0 || deviceClass >= kClassCount) return kClasses[kClassUnknown].name;
  return kClasses[deviceClass].name;
}

void SetCapabilities(DeviceSettingsRecord* record) {
  if (!record) return;
  const int32_t v = record->version;
  uint32_t mask = 0;
  int32_t count = 0;
  switch (record->deviceClass) {
    case kClassTl3:
      count = 3384;
      mask = record->newFirmware ? 0x371F : 0x331C;
      break;
    case kClassTl30:
      count = 36864;
      // Version 113 reaches the steps for 112, 108 and 105, so 0x7737 grows by 0x8800, 0x40 and
      // 0x80 to 0xFFF7.
      mask = 0x7737;
      addFrom(&mask, v, 202, 0x4000000);
      addFrom(&mask, v, 200, 0x1000000);
      addFrom(&mask, v, 119, 0x200000);
      addFrom(&mask, v, 118, 0xC00000);
      addFrom(&mask, v, 114, 0x70000);
      addFrom(&mask, v, 112, 0x8800);
      addFrom(&mask, v, 108, 0x40);
      addFrom(&mask, v, 105, 0x80);
      break;
    case kClassRelayBase:
      count = 28672;
      mask = 0x4503;
      addFrom(&mask, v, 109, 0x20000);
      addFrom(&mask, v, 105, 0x80);
      break;
    case kClassTl3b:
      count = 3348;
      mask = 0x74BE;
      addFrom(&mask, v, 204, 0x40000);
      break;
    case kClassCommDevice:
      mask = 0x3007;
      break;
    case kClassCalibrator:
      mask = 0x10026;
      break;
    case kClassHandRead:
      count = 5000;
      mask = 0x1D3083;
      break;
    case kClassNx7:
      count = 36864;
      mask = 0x5E3FFF7;
      break;
    case kClassQlg2:
      count = 36864;
      mask = 0x7C3F6F7;
      break;
    default:
      mask = 0x1005;
      break;
  }
  record->capabilityMask = mask;
  record->classCount = count;
}
