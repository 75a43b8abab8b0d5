/*
 * Holds the table of instrument kinds and answers questions from it: code, name, memory map,
 * update steps and supported versions. A row's index is the type number, so the order of the rows
 * matters. ParseVersionText takes a text such as "TL30 1.03", finds the row by its code and hands
 * type and version to FillIdentity, which copies the row into the caller's structure. Sensor names
 * come from a separate table searched by type number.
 */
#include "instrument_types.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

using SV = SupportedVersions;

// Memory maps shared by most kinds.
#define MSP430_MAP 0x1100, 0xF9FF, false, 0x1000, 2, 128, 9600
// This map and the next end above 0xFFFF, beyond 16-bit addresses, and have true in their third
// column; MSP430_MAP ends at 0xF9FF and has false.
#define HG9_MAP 0x2100, 0x1FF00, true, 0x1000, 3, 64, 57600
#define HVS_MAP 0x5C00, 0x3BFFF, true, 0x1800, 3, 128, 57600

// Columns: code, name, restart ms, settings, erase data, data-loss warning,
// battery, login, set clock, post -init, calibration notice, supported
// versions, memory map and loader speed, version-finder path.
constexpr InstrumentTypeInfo kTypes[kInstrumentTypeCount] = {
    {"UNKNOWN", "UNKNOWN", 7000, false, false, false, false, false, false, false, false, SV::None, 0, MSP430_MAP, ""},
    {"TL3", "Tl3", 1000, true, false, true, true, false, true, true, false, SV::None, 0, MSP430_MAP,
     "/versionfinder/Tl3-Firmware.html"},
    {"TL3B", "Tl3b", 1000, true, false, true, true, false, true, true, false, SV::All, 0, MSP430_MAP,
     "/versionfinder/Tl3b-Firmware.html"},
    {"TL30", "Tl30", 6000, true, true, true, true, false, true, true, false, SV::AtLeast, 103, MSP430_MAP,
     "/versionfinder/Tl30-Firmware.html"},
    {"RB", "RelayBase", 6000, true, true, true, true, false, false, true, false, SV::AtLeast, 105, MSP430_MAP,
     "/versionfinder/RelayBase-Firmware.html"},
    {"HB", "HubBase", 4000, true, true, true, false, false, false, true, false, SV::None, 0, MSP430_MAP, ""},
    {"HMINI", "Hygra Mini", 8500, true, false, false, false, true, false, false, false, SV::AtLeast, 118,
     MSP430_MAP, "/versionfinder/HMini-Firmware.txt"},
    {"TQ", "Tharn Q9", 7000, true, true, true, true, false, true, false, false, SV::All, 0, MSP430_MAP,
     "/versionfinder/tharnq9-firmware.html"},
    {"PW70", "Lumen PW-70", 3000, true, true, true, false, false, true, false, true, SV::AtLeast, 150, MSP430_MAP,
     "/versionfinder/PW70Firmware.txt"},
    {"PW", "Stoma Meter", 7000, true, true, true, true, false, true, false, true, SV::All, 0, MSP430_MAP,
     "/versionfinder/stomameter-firmware.html"},
    {"HUMO-XE", "Digital Sensor", 1000, false, false, false, false, false, false, false, false, SV::All, 0,
     0x8000, 0xF9FF, false, 0x1000, 3, 64, 9600, ""},
    {"HSRB", "Hygra Sorb", 2000, true, true, true, false, false, true, false, false, SV::All, 0, MSP430_MAP,
     "/versionfinder/HSRB-Firmware.txt"},
    {"H8C", "Hygra Classic", 2000, true, false, false, false, true, false, false, false, SV::AtLeast, 351,
     MSP430_MAP, "/versionfinder/HCL8-Firmware.txt"},
    {"HCD", "HCD", 7000, true, false, false, true, false, false, false, false, SV::All, 0, MSP430_MAP, ""},
    {"HR", "HandRead", 2000, true, true, true, true, false, true, false, false, SV::All, 0, MSP430_MAP,
     "/versionfinder/HandRead-Firmware.html"},
    {"HG9", "Hygra 9", 8000, true, true, true, false, true, true, false, false, SV::All, 0, HG9_MAP,
     "/versionfinder/HygraSeries9.txt"},
    {"HVS", "Hygra VS", 8000, true, true, true, false, false, true, false, false, SV::All, 0, HVS_MAP,
     "/versionfinder/HVSFirmware.txt"},
    {"DPX7", "DPX7", 2000, true, false, false, false, true, false, false, false, SV::All, 0, MSP430_MAP,
     "/versionfinder/DPX7-Firmware.txt"},
    {"NX7", "nX7", 6000, true, true, true, true, false, true, true, false, SV::All, 0, MSP430_MAP,
     "/versionfinder/nX7-Firmware.html"},
    {"QLG", "QLG2 Logger", 6000, true, true, true, false, false, true, true, false, SV::All, 0, MSP430_MAP,
     "/versionfinder/QLG2-Firmware.html"},
    {"PTR", "Hygra Prep", 2000, true, false, false, false, true, false, false, false, SV::All, 0, MSP430_MAP,
     "/versionfinder/Prep-Firmware.txt"},
    {"PLOTNODE", "plotnode", 6000, true, false, false, false, false, true, true, false, SV::All, 0, HG9_MAP, ""},
};

#undef MSP430_MAP
#undef HG9_MAP
#undef HVS_MAP

// Returned for kInstrumentTypeEnd, which the code and name functions test before they go to the
// table.
constexpr const char* kEndEntry = "END";

bool validType(int type) { return type >= 0 && type < kInstrumentTypeCount; }

// Writes at most size - 1 characters and a terminating zero, so a long text is cut. The "%s" keeps
// percent signs in the source from being read as formats.
void copyCut(char* dest, size_t size, const char* src) {
  std::snprintf(dest, size, "%s", src);
}

// The type is wider than a character because the table also holds 260.
struct SensorNameRow {
  uint32_t type;
  const char* name;
};

// Most keys are character codes: type 122 is 'z' and gives "K4A Sensor". The search takes the
// first match, so a key should appear once.
constexpr SensorNameRow kSensorNames[] = {
    {'_', "WND-4 Anemometer"}, {'l', "WPT-1C Sensor"},  {'m', "ECX-1F Sensor"},    {'p', "HTV-8 Sensor"},
    {'q', "ECX-1 Sensor"},     {'t', "HDX Sensor"},     {'u', "DRN2 Drain Gauge"}, {'v', "P9R Sensor"},
    {'w', "P9G Sensor"},       {'x', "K4B Sensor"},     {'y', "WPT-1 Sensor"},     {'z', "K4A Sensor"},
    {'|', "HUMO-XE Sensor"},   {'~', "HUMO-XE Sensor"}, {127, "HUMO-XE Sensor"},   {'}', "HU-QM Sensor"},
    {260, "SPX Family"},
};

}  // namespace

// A number outside the table gives row 0, the unknown kind, so the reference is valid for any
// argument.
const InstrumentTypeInfo& InstrumentTypeRow(int type) { return kTypes[validType(type) ? type : 0]; }

const char* InstrumentTypeCode(int type) {
  return type == kInstrumentTypeEnd ? kEndEntry : InstrumentTypeRow(type).code;
}

const char* InstrumentTypeName(int type) {
  return type == kInstrumentTypeEnd ? kEndEntry : InstrumentTypeRow(type).displayName;
}

void FillIdentity(int type, uint32_t version, InstrumentIdentity* identity) {
  if (!identity) return;
  // Clears everything, versionText included, so a caller must fill that in after this call. Fields
  // not set below stay zero.
  std::memset(identity, 0, sizeof *identity);
  // Replaced before the number is used as an index or narrowed to eight bits.
  if (!validType(type)) type = kTypeUnknown;
  const InstrumentTypeInfo& row = kTypes[type];

  identity->type = static_cast<int8_t>(type);
  identity->version = version;
  copyCut(identity->name, sizeof identity->name, row.displayName);
  identity->restartDelayMs = row.restartDelayMs;
  identity->hasSettings = row.hasSettings;
  identity->eraseDataAfterUpdate = row.eraseDataAfterUpdate;
  identity->checkBattery = row.checkBattery;
  identity->needsLogin = row.needsLogin;
  identity->setClockAfterUpdate = row.setClockAfterUpdate;
  identity->postInit = row.postInit;
  identity->calibrationNotice = row.calibrationNotice;
  identity->mainFlashStart = row.mainFlashStart;
  identity->mainFlashEnd = row.mainFlashEnd;
  identity->extendedAddressing = row.extendedAddressing;
  identity->infoFlashStart = row.infoFlashStart;
  identity->infoSegmentCount = row.infoSegmentCount;
  identity->infoSegmentSize = row.infoSegmentSize;
  identity->loaderBaudRate = row.loaderBaudRate;

  // Versions are compared in hundredths. TL30 has a lowest version of 103, so 1.02 (102) gives 0
  // and 1.03 (103) gives 1.
  switch (row.supported) {
    case SupportedVersions::None: identity->versionSupported = 0; break;
    case SupportedVersions::All: identity->versionSupported = 1; break;
    case SupportedVersions::AtLeast: identity->versionSupported = version >= row.lowestSupported; break;
  }
  // The limits read 2.02 to 9.99. They are only passed on here, not compared with the version; for
  // other types all three fields keep the zeros from the memset.
  if (type == kTypeHG9) {
    identity->rangeCheck = 1;
    identity->lowestVersion = 202;
    identity->highestVersion = 999;
  }
}

namespace {

// Reads "M.ab" (or "M.a") after blanks into M*100 + a*10 + b. A major
// number too large for the result saturates at INT32_MAX instead of
// wrapping round into a small, plausible version.
bool scanVersion(const char* text, uint32_t* version) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  constexpr uint64_t kLargest = INT32_MAX;
  uint64_t major = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    // Once the number passes kLargest it stops growing, but the loop still steps over the
    // remaining digits to reach the point. It stays near ten times INT32_MAX at most, so
    // multiplying by 100 below cannot overflow 64 bits.
    if (major <= kLargest) major = major * 10 + static_cast<uint64_t>(*p - '0');
  }
  // The tests run left to right, so p[1] is read only after a point and p[2] only after a digit,
  // which keeps the reads within the text.
  if (*p != '.' || !std::isdigit(static_cast<unsigned char>(p[1]))) return false;
  const uint64_t first = static_cast<uint64_t>(p[1] - '0');
  // A missing second digit counts as 0: "1.5" gives 100 + 50 + 0 = 150 and "1.37" gives 137. What
  // follows the second digit is not looked at, so "1.375" gives 137 too.
  const uint64_t second = std::isdigit(static_cast<unsigned char>(p[2])) ? static_cast<uint64_t>(p[2] - '0') : 0;
  const uint64_t combined = major * 100 + first * 10 + second;
  *version = static_cast<uint32_t>(combined > kLargest ? kLargest : combined);
  return true;
}

}  // namespace

// A text that does not scan returns early and leaves the identity untouched. A well-formed text
// with an unlisted code also returns kIdentityUnknownCode, but fills the identity as the unknown
// kind with the version read.
int32_t ParseVersionText(const char* text, InstrumentIdentity* identity) {
  if (!text || !*text || !identity) return kIdentityBadArgument;

  int type = kTypeUnknown;
  uint32_t version = 0;
  int32_t result = 1;
  // A text without a point is not scanned at all: it yields the unknown kind, version 0 and a
  // result of 1.
  if (std::strchr(text, '.')) {
    // The code word has room for 19 characters; a longer word does not scan.
    char code[21] = {};
    int codeEnd = 0;
    // Reads up to 20 characters, one more than allowed, so that a word that is too long shows up;
    // the buffer's last place is for the terminating zero. %n stores where the version begins and
    // does not count in sscanf's result, hence the comparison with 1.
    if (std::sscanf(text, "%20s%n", code, &codeEnd) != 1 || std::strlen(code) > 19) return kIdentityUnknownCode;
    if (!scanVersion(text + codeEnd, &version)) return kIdentityUnknownCode;
    // The table's codes are upper case, so "hr 1.37" finds HR.
    for (char* c = code; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    result = kIdentityUnknownCode;
    // Starts after row 0, so the word "UNKNOWN" is reported as an unknown code.
    for (int t = 1; t < kInstrumentTypeCount; ++t) {
      if (std::strcmp(code, kTypes[t].code) == 0) {
        type = t;
        result = 1;
        break;
      }
    }
  }
  FillIdentity(type, version, identity);
  // Has to follow FillIdentity, which clears the whole structure.
  copyCut(identity->versionText, sizeof identity->versionText, text);
  return result;
}

// The buffer must have room for kSensorNameSize bytes; longer names are cut to fit.
void SensorName(uint32_t sensorType, char* buffer) {
  if (!buffer) return;
  for (const SensorNameRow& row : kSensorNames) {
    if (row.type == sensorType) {
      copyCut(buffer, kSensorNameSize, row.name);
      return;
    }
  }
  std::snprintf(buffer, kSensorNameSize, "Unknown Sensor (type %u)", sensorType);
}
