// Instrument kinds: the constant type table, the identity record built from
// a type and a firmware version, version-text parsing and sensor names.
#pragma once

#include <cstddef>
#include <cstdint>

// Instrument types (indexes of the type table).
enum InstrumentType : int8_t {
  kTypeUnknown = 0,
  kTypeTL3 = 1,
  kTypeTL3B = 2,
  kTypeTL30 = 3,
  kTypeRB = 4,
  kTypeHB = 5,
  kTypeHMINI = 6,
  kTypeTQ = 7,
  kTypePW70 = 8,
  kTypePW = 9,
  kTypeHUMOXE = 10,
  kTypeHSRB = 11,
  kTypeH8C = 12,
  kTypeHCD = 13,
  kTypeHR = 14,
  kTypeHG9 = 15,
  kTypeHVS = 16,
  kTypeDPX7 = 17,
  kTypeNX7 = 18,
  kTypeQLG = 19,
  kTypePTR = 20,
  kTypePLOTNODE = 21,
};

constexpr int kInstrumentTypeCount = 22;  // types 0..21
constexpr int kInstrumentTypeEnd = 22;    // the "END" entry of the code and name tables

// The build type of this program and the version of its built-in image.
constexpr int8_t kBuildType = kTypeHR;
constexpr uint32_t kBuildImageVersion = 138;

// Which firmware versions the updater works with.
enum class SupportedVersions : uint8_t { None, All, AtLeast };

struct InstrumentTypeInfo {
  const char* code;          // first word of the version text
  const char* displayName;
  uint32_t restartDelayMs;
  bool hasSettings;
  bool eraseDataAfterUpdate;
  bool dataLossWarning;
  bool checkBattery;
  bool needsLogin;
  bool setClockAfterUpdate;
  bool postInit;
  bool calibrationNotice;
  SupportedVersions supported;
  uint32_t lowestSupported;  // for AtLeast
  uint32_t mainFlashStart;
  uint32_t mainFlashEnd;
  bool extendedAddressing;   // 20-bit addresses
  uint32_t infoFlashStart;
  uint32_t infoSegmentCount;
  uint32_t infoSegmentSize;
  uint32_t loaderBaudRate;
  const char* versionFinderPath;
};

// Row of the type table; a type outside 0..21 gives the UNKNOWN row.
const InstrumentTypeInfo& InstrumentTypeRow(int type);

// Code and display name, including the "END" entry at index 22; anything else
// outside 0..22 gives the UNKNOWN entry.
const char* InstrumentTypeCode(int type);
const char* InstrumentTypeName(int type);

constexpr size_t kIdentityNameSize = 33;         // 32 characters + terminator
constexpr size_t kIdentityVersionTextSize = 22;  // 21 characters + terminator

struct InstrumentIdentity {
  int8_t type;
  char name[kIdentityNameSize];
  char versionText[kIdentityVersionTextSize];
  uint32_t version;
  uint32_t restartDelayMs;
  uint8_t hasSettings;
  uint8_t eraseDataAfterUpdate;
  uint8_t checkBattery;
  uint8_t needsLogin;
  uint8_t setClockAfterUpdate;
  uint8_t versionSupported;
  uint8_t postInit;
  uint8_t calibrationNotice;
  uint32_t mainFlashStart;
  uint32_t mainFlashEnd;
  uint8_t extendedAddressing;
  uint32_t infoFlashStart;
  uint32_t infoSegmentCount;
  uint32_t infoSegmentSize;
  uint32_t loaderBaudRate;
  uint32_t lowestVersion;
  uint32_t highestVersion;
  uint8_t rangeCheck;
};

// Result codes of version-text parsing.
enum : int32_t {
  kIdentityBadArgument = -10,
  kIdentityUnknownCode = -30,
};

// Builds the identity of a type (outside 0..21: UNKNOWN) and version number.
void FillIdentity(int type, uint32_t version, InstrumentIdentity* identity);

// Parses "<code> <M>.<a><b>" into `identity`: 1, -30 (unscannable text, left
// untouched; or unknown code, filled as UNKNOWN) or -10 (missing argument).
int32_t ParseVersionText(const char* text, InstrumentIdentity* identity);

// Version number of "M.ab": M*100 + a*10 + b.
constexpr uint32_t VersionNumber(uint32_t major, uint32_t a, uint32_t b) { return major * 100 + a * 10 + b; }

constexpr size_t kSensorNameSize = 32;
// Writes the name of a digital sensor's type code into `buffer` (32 bytes).
void SensorName(uint32_t sensorType, char* buffer);
