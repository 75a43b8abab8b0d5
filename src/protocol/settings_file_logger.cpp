// Reading a logger's settings from the settings backup file into the
// session's logger record. Every value found sets its bit in a mask that
// starts empty; that mask becomes the saved mask.
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_classes.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "settings_file_shared.h"

namespace {

// What each kind of logger supports, as restored with its settings.
constexpr uint32_t kLoggerCapabilities = 0x0707FFF7;
constexpr uint32_t kTl3bCapabilities = 0x000474BE;
constexpr uint32_t kRelayBaseCapabilities = 0x00024583;

// A radio sub-channel in the file means a radio is fitted.
constexpr uint32_t kRadioTrait = kTraitValid | kTraitRadio;

// The longest ports, depth or ADC line value that is scanned.
constexpr size_t kByteListWidth = 63;

// Five unsigned decimals separated by blanks (as "%u %u %u %u %u" scans
// them), each kept as a byte. False unless all five are there.
bool scanFiveBytes(const char* list, uint8_t (&values)[kSensorPortCount]) {
  uint8_t read[kSensorPortCount];
  const char* at = list;
  for (uint8_t& value : read) {
    while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n' || *at == '\v' || *at == '\f') ++at;
    if (*at != '+' && *at != '-' && (*at < '0' || *at > '9')) return false;
    char* end = nullptr;
    const unsigned long number = std::strtoul(at, &end, 10);
    if (end == at) return false;
    value = static_cast<uint8_t>(number);
    at = end;
  }
  std::memcpy(values, read, sizeof read);
  return true;
}

// Reads a line of five byte values; true when all five were read.
bool readByteList(const std::string& text, const char* key, uint8_t (&values)[kSensorPortCount]) {
  char list[kByteListWidth + 1];
  return ReadTextValue(text, key, list, kByteListWidth) && scanFiveBytes(list, values);
}

// 0 and 255 both mean "not calibrated".
bool calibrated(uint8_t value) { return value != 0 && value != 255; }

// Reads the "<name> slopes" and "<name> offsets" lines; true when the file
// holds a calibration: both lines, with a first slope and a first offset
// that are set.
bool readCalibration(const std::string& text, const std::string& name, uint8_t (&slopes)[kSensorPortCount],
                     uint8_t (&offsets)[kSensorPortCount]) {
  const bool slopesRead = readByteList(text, (name + " slopes").c_str(), slopes);
  const bool offsetsRead = readByteList(text, (name + " offsets").c_str(), offsets);
  return slopesRead && offsetsRead && calibrated(slopes[0]) && calibrated(offsets[0]);
}

// A value whose closing quote is missing (a cut file) and which is the
// start of the seal mark was sealed; taken as plain text it would restore
// a piece of the mark as the credential.
bool cutInsideSealMark(const std::string& text, std::string_view value) {
  const size_t end = static_cast<size_t>(value.data() - text.data()) + value.size();
  const bool closed = end < text.size() && text[end] == '"';
  return !closed && IsSealMarkStart(value);
}

// Reads a credential: sealed values are opened, plain ones taken as they
// are. A sealed value that does not open (another user's file, a lost key)
// leaves the field empty and its bit unset, so the instrument keeps its own
// value; the log names the key and the file, never the value.
template <size_t N>
void readCredential(Orva_protocol& session, const std::string& text, const char* path, const char* key,
                    char (&field)[N], uint32_t bit, uint32_t* mask) {
  field[0] = '\0';
  std::string_view stored;
  if (!FindSettingValue(text, key, &stored) || stored.empty()) return;
  std::string plain;
  const int32_t rc = cutInsideSealMark(text, stored) ? kCredentialUnreadable
                                                     : session.credentials.Open(std::string(stored), &plain);
  if (rc != 1) {
    session.Log(kLogFailure, "ReadInfoFile could not open the sealed %s value in %s (error %d); it is not restored",
                key, path, rc);
    return;
  }
  const size_t length = plain.size() < N - 1 ? plain.size() : N - 1;
  std::memcpy(field, plain.data(), length);
  field[length] = '\0';
  if (length > 0) *mask |= bit;
}

// Types TL30, NX7 and QLG. The class names these loggers write are all
// accepted, whichever of the three is connected.
int32_t readFullLogger(Orva_protocol& session, const std::string& text, const char* path,
                       DeviceSettingsRecord* s, uint32_t* mask) {
  if (!HasTypeLine(text, DeviceClassName(kClassTl30)) && !HasTypeLine(text, DeviceClassName(kClassNx7)) &&
      !HasTypeLine(text, DeviceClassName(kClassQlg2))) {
    return kProtocolBadAnswer;
  }
  ReadTextSetting(text, "deviceid", s->deviceId, kSettingDeviceId, mask);
  ReadTextSetting(text, "name", s->deviceName, kSettingName, mask);
  ReadTextSetting(text, "sn", s->serialNumber, kSettingSerialNumber, mask);
  int32_t number = 0;
  const bool traitLine = ReadNumberValue(text, "trait", &number);
  if (traitLine) {
    s->trait = static_cast<uint32_t>(number);
    *mask |= kSettingTrait;
  }
  ReadNumberSetting(text, "wake", &s->wakeInterval, kSettingWakeInterval, mask);
  ReadNumberSetting(text, "padc", &s->padcRate, kSettingPadcRate, mask);
  if (readByteList(text, "ports", s->ports)) *mask |= kSettingPorts;
  if (readByteList(text, "depth", s->depths)) *mask |= kSettingDepths;
  if (readCalibration(text, "ADC15", s->adc15Slopes, s->adc15Offsets)) *mask |= kSettingAdc15;
  if (readCalibration(text, "ADC30", s->adc30Slopes, s->adc30Offsets)) *mask |= kSettingAdc30;
  ReadTextSetting(text, "OrvaBuild", s->buildText, kSettingBuild, mask);
  ReadNumberSetting(text, "data", &s->dataParameter, kSettingDataParameter, mask);
  ReadNumberSetting(text, "rmode", &s->radioMode, kSettingRadioMode, mask);
  ReadNumberSetting(text, "rch", &s->radioChannel, kSettingRadioChannel, mask);
  if (ReadNumberValue(text, "rsch", &s->radioSubChannel)) {
    *mask |= kSettingRadioSubChannel | kSettingTrait;
    // Every file of this program holds an rsch line, a logger without a
    // radio too: a trait line with the valid mark says whether a radio is
    // fitted, and only a file without one takes the radio as fitted.
    if (!(traitLine && (s->trait & kTraitValid))) s->trait |= kRadioTrait;
  }
  ReadTextSetting(text, "site", s->site, kSettingSite, mask);
  if (ReadRealValue(text, "lat", &s->latitude)) *mask |= kSettingLatitude;
  if (ReadRealValue(text, "lon", &s->longitude)) *mask |= kSettingLongitude;
  ReadNumberSetting(text, "timezone", &s->timeZone, kSettingTimeZone, mask);
  ReadNumberSetting(text, "report", &s->reportMode, kSettingReportMode, mask);
  ReadTextSetting(text, "apn", s->apn, kSettingApn, mask);
  ReadTextSetting(text, "user", s->apnUser, kSettingApnUser, mask);
  readCredential(session, text, path, kApnPasswordKey, s->apnPassword, kSettingApnPassword, mask);
  ReadTextSetting(text, "host", s->host, kSettingHost, mask);
  readCredential(session, text, path, kAuthKeyKey, s->authKey, kSettingAuthKey, mask);
  ReadNumberSetting(text, "ipport", &s->ipPort, kSettingIpPort, mask);
  s->capabilityMask = kLoggerCapabilities;
  return 1;
}

// Type TL3B. Files that record what was captured keep the ports on the
// "ports" line this program writes; earlier files are read from one line
// per port.
int32_t readTl3b(const std::string& text, bool recorded, DeviceSettingsRecord* s, uint32_t* mask) {
  if (!HasTypeLine(text, DeviceClassName(kClassTl3b))) return kProtocolBadAnswer;
  ReadTextSetting(text, "name", s->deviceName, kSettingName, mask);
  ReadTextSetting(text, "sn", s->serialNumber, kSettingSerialNumber, mask);
  ReadNumberSetting(text, "wake", &s->wakeInterval, kSettingWakeInterval, mask);
  ReadNumberSetting(text, "padc", &s->padcRate, kSettingPadcRate, mask);
  ReadTextSetting(text, "OrvaBuild", s->buildText, kSettingBuild, mask);
  s->capabilityMask = kTl3bCapabilities;
  if (recorded) {
    if (readByteList(text, "ports", s->ports)) *mask |= kSettingPorts;
    return 1;
  }
  int32_t port = 0;
  for (int i = 0; i < kSensorPortCount; ++i) {
    const std::string key = "Port number=\"" + std::to_string(i + 1) + "\"";
    ReadNumberValue(text, key, &port);
    s->ports[i] = static_cast<uint8_t>(port);
  }
  if (port > 0) *mask |= kSettingPorts;
  return 1;
}

int32_t readRelayBase(const std::string& text, DeviceSettingsRecord* s, uint32_t* mask) {
  if (!HasTypeLine(text, DeviceClassName(kClassRelayBase))) return kProtocolBadAnswer;
  ReadTextSetting(text, "name", s->deviceName, kSettingName, mask);
  ReadTextSetting(text, "sn", s->serialNumber, kSettingSerialNumber, mask);
  ReadNumberSetting(text, "rch", &s->radioChannel, kSettingRadioChannel, mask);
  if (ReadNumberValue(text, "rsch", &s->radioSubChannel)) {
    *mask |= kSettingRadioSubChannel | kSettingTrait;
    s->trait = kRadioTrait;
  }
  ReadNumberSetting(text, "data", &s->dataParameter, kSettingDataParameter, mask);
  s->capabilityMask = kRelayBaseCapabilities;
  return 1;
}

// The texts a capture may have read empty: under a record of what was
// captured, their line being there is enough.
struct TextKey {
  const char* key;
  uint32_t bit;
};
constexpr TextKey kTextKeys[] = {
    {"deviceid", kSettingDeviceId}, {"name", kSettingName}, {"sn", kSettingSerialNumber},
    {"OrvaBuild", kSettingBuild},   {"site", kSettingSite}, {"apn", kSettingApn},
    {"user", kSettingApnUser},      {"host", kSettingHost},
};

uint32_t presentTexts(const std::string& text) {
  uint32_t present = 0;
  std::string_view value;
  for (const TextKey& entry : kTextKeys) {
    if (FindSettingValue(text, entry.key, &value)) present |= entry.bit;
  }
  return present;
}

// Whether the file's type line names the logger class `deviceClass`.
bool fileOfClass(const std::string& text, int8_t deviceClass) {
  return HasTypeLine(text, DeviceClassName(deviceClass));
}

}  // namespace

int32_t ReadLoggerSettings(Orva_protocol& session, const std::string& text, const char* path) {
  uint32_t captured = 0;
  const int32_t record = ReadCapturedMask(text, &captured);
  if (record < 0) return record;
  const bool recorded = record == 1;

  DeviceSettingsRecord scratch = session.loggerSettings;
  uint32_t mask = 0;
  int32_t result = kProtocolNotForThisType;
  switch (session.identityType) {
    case kTypeTL30:
    case kTypeNX7:
    case kTypeQLG:
      result = readFullLogger(session, text, path, &scratch, &mask);
      break;
    case kTypeTL3B:
      result = readTl3b(text, recorded, &scratch, &mask);
      break;
    case kTypeRB:
      result = readRelayBase(text, &scratch, &mask);
      break;
    default:
      break;
  }
  if (result != 1) return result;
  // A file that records what was captured gives back exactly that: the
  // settings read then and found now.
  if (recorded) mask = (mask | presentTexts(text)) & captured;
  // The hardware trait belongs to the logger the file came from: another
  // kind of logger keeps its own.
  if (!fileOfClass(text, session.loggerSettings.deviceClass)) {
    mask &= ~kSettingTrait;
    scratch.trait = session.loggerSettings.trait;
  }
  scratch.settingsMask = mask;
  session.loggerSettings = scratch;
  session.savedMask = mask;
  return 1;
}
