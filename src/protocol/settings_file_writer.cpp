// Writing the settings backup file: the header and the body of the
// session's instrument family, built in memory first so that a credential
// that cannot be sealed stops the write before the file is touched, then
// written beside the old file and renamed over it, so that a failed write
// never costs the only copy of an instrument's settings.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "device_classes.h"
#include "files.h"
#include "instrument_settings_table.h"
#include "orva_protocol.h"
#include "printf_format.h"
#include "protocol_codes.h"
#include "settings_file.h"
#include "settings_file_shared.h"

namespace {

// Appends one formatted line.
void appendLine(std::string& body, const char* format, ...) ORVA_PRINTF_FORMAT(2, 3);
void appendLine(std::string& body, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    const size_t at = body.size();
    body.resize(at + static_cast<size_t>(length) + 1);
    std::vsnprintf(body.data() + at, static_cast<size_t>(length) + 1, format, again);
    body.resize(at + static_cast<size_t>(length));
  }
  va_end(again);
}

void appendBytes(std::string& body, const char* key, const uint8_t (&values)[kSensorPortCount]) {
  appendLine(body, "%s=\"%u %u %u %u %u\"\r\n", key, values[0], values[1], values[2], values[3], values[4]);
}

// Appends key="<sealed value>"; the credential never reaches the body in
// the clear. Returns 1 or the credential box's code.
int32_t appendSealed(Orva_protocol& session, std::string& body, const char* key, const char* plain) {
  std::string sealed;
  const int32_t rc = session.credentials.Seal(plain, &sealed);
  if (rc != 1) {
    session.Log(kLogFailure, "WriteInfoFile could not seal the %s value (error %d)", key, rc);
    return rc;
  }
  appendLine(body, "%s=\"%s\"\r\n", key, sealed.c_str());
  return 1;
}

int32_t loggerBody(Orva_protocol& session, std::string& body) {
  const DeviceSettingsRecord& s = session.loggerSettings;
  appendLine(body, "type=\"%s\"\r\n", DeviceClassName(s.deviceClass));
  appendLine(body, "deviceid=\"%s\"\r\n", s.deviceId);
  appendLine(body, "name=\"%s\"\r\n", s.deviceName);
  appendLine(body, "sn=\"%s\"\r\n", s.serialNumber);
  appendLine(body, "trait=\"%d\"\r\n", static_cast<int32_t>(s.trait));
  appendLine(body, "wake=\"%d\"\r\n", s.wakeInterval);
  appendLine(body, "padc=\"%d\"\r\n", s.padcRate);
  appendBytes(body, "ports", s.ports);
  appendBytes(body, "depth", s.depths);
  if (s.settingsMask & kSettingAdc15) {
    appendBytes(body, "ADC15 slopes", s.adc15Slopes);
    appendBytes(body, "ADC15 offsets", s.adc15Offsets);
  }
  if (s.settingsMask & kSettingAdc30) {
    appendBytes(body, "ADC30 slopes", s.adc30Slopes);
    appendBytes(body, "ADC30 offsets", s.adc30Offsets);
  }
  appendLine(body, "rmode=\"%d\"\r\n", s.radioMode);
  appendLine(body, "rch=\"%d\"\r\n", s.radioChannel);
  appendLine(body, "rsch=\"%d\"\r\n", s.radioSubChannel);
  appendLine(body, "data=\"%d\"\r\n", s.dataParameter);
  appendLine(body, "site=\"%s\"\r\n", s.site);
  appendLine(body, "lat=\"%+.5f\"\r\n", s.latitude);
  appendLine(body, "lon=\"%+.5f\"\r\n", s.longitude);
  appendLine(body, "timezone=\"%d\"\r\n", s.timeZone);
  appendLine(body, "report=\"%u\"\r\n", static_cast<uint32_t>(s.reportMode));
  appendLine(body, "apn=\"%s\"\r\n", s.apn);
  appendLine(body, "user=\"%s\"\r\n", s.apnUser);
  if (int32_t rc = appendSealed(session, body, kApnPasswordKey, s.apnPassword); rc != 1) return rc;
  appendLine(body, "host=\"%s\"\r\n", s.host);
  if (int32_t rc = appendSealed(session, body, kAuthKeyKey, s.authKey); rc != 1) return rc;
  appendLine(body, "ipport=\"%u\"\r\n", static_cast<uint32_t>(s.ipPort));
  if (s.settingsMask & kSettingBuild) appendLine(body, "OrvaBuild=\"%s\"\r\n", s.buildText);
  appendLine(body, "%s=\"%08X\"\r\n", kCapturedKey, s.settingsMask);
  return 1;
}

void recordLines(std::string& body, const char* word, const RecordSet& set) {
  for (int32_t i = 0; i < set.count && set.records && set.records[i].text[0]; ++i) {
    appendLine(body, "%s%02d=\"%s\"\r\n", word, i, set.records[i].text);
  }
}

// A setting's line: key="value", a number in decimal.
void appendField(std::string& body, const char* key, const SettingField& field) {
  if (field.text) {
    appendLine(body, "%s=\"%.*s\"\r\n", key, static_cast<int>(strnlen(field.text, field.width)), field.text);
  } else {
    appendLine(body, "%s=\"%ld\"\r\n", key, static_cast<long>(*field.number));
  }
}

// The lines of every instrument body, in the file's order.
constexpr const char* kInstrumentBodyKeys[] = {
    "name",     "sn",      "lang",   "OrvaBuild", "contr", "config", "fvals", "uvals", "units", "adc",  "adccal",
    "calprefs", "HRUnits", "sample", "adc15",     "adc30", "location", "chai", "extCal", "tadj", "tau", "hadj",
};

bool isBodyKey(const char* key) {
  for (const char* bodyKey : kInstrumentBodyKeys) {
    if (std::strcmp(bodyKey, key) == 0) return true;
  }
  return false;
}

// The field of a body line: a setting's, or one of the two texts the file
// keeps that no setting fills.
SettingField bodyField(InstrumentSettingsRecord& s, const char* key) {
  if (std::strcmp(key, "OrvaBuild") == 0) return {s.build, sizeof s.build - 1, nullptr};
  if (std::strcmp(key, "calprefs") == 0) return {s.calprefs, sizeof s.calprefs - 1, nullptr};
  return FindSettingPartByKey(key)->field(s);
}

void instrumentBody(const Orva_protocol& session, std::string& body) {
  // The fields are only read; the table hands them out writable.
  InstrumentSettingsRecord s = session.instrumentSettings;
  const int type = session.identityType;
  appendLine(body, "type=\"%s\"\r\n", InstrumentTypeCode(type));
  for (const char* key : kInstrumentBodyKeys) appendField(body, key, bodyField(s, key));
  if (type == kTypeHR) {
    for (int i = 0; i < kCalibrationTextCount && s.cal[i][0]; ++i) appendLine(body, "cal%02d=\"%s\"\r\n", i, s.cal[i]);
  }
  recordLines(body, "user", session.userRecords);
  recordLines(body, "eqn", session.equationRecords);
  // The settings of this kind that have no line above (the plot node's two
  // calibrations, numbered from 01; the HSRB's offsets, factory weight,
  // "sys" and "auto"), then what the capture read.
  ForEachSettingPart(InstrumentKindMask(type), type, [&](const SettingCommand&, const SettingPart& part) {
    if (!isBodyKey(part.key)) appendField(body, part.key, part.field(s));
  });
  appendLine(body, "%s=\"%08X\"\r\n", kCapturedKey, s.mask);
}

// The address character only when it is printable and not a quote: the
// number on the next line carries it whatever it is.
char printableAddress(char address) {
  const unsigned char c = static_cast<unsigned char>(address);
  return c > ' ' && c < 0x7F && c != '"' ? address : '\0';
}

void sensorBody(const Orva_protocol& session, std::string& body) {
  const OrvaSDI12& sensor = session.sensor;
  const char address = printableAddress(sensor.address);
  appendLine(body, "type=\"%s\"\r\n", kSensorTypeCode);
  appendLine(body, "identity=\"%s\"\r\n", sensor.sensorInfo);
  appendLine(body, "address=\"%.*s\"\r\n", address ? 1 : 0, &address);
  appendLine(body, "addressInt=\"%i\"\r\n", sensor.address);
  appendLine(body, "calibration=\"%s\"\r\n", sensor.x4Calibration);
  appendLine(body, "calibration2=\"%s\"\r\n", sensor.xaCalibration);
  appendLine(body, "sn=\"%s\"\r\n", sensor.serialNumber);
}

// Writes `text` to a new file beside `path` (mode 0600), syncs it and
// renames it over `path`, then syncs the folder: the file at `path` is either
// the old one whole or the new one whole. Returns 1 or a file code; on a
// failure before the rename the new file is removed.
int32_t replaceFile(const Orva_protocol& session, const char* path, const std::string& text) {
  ReplaceStep failed = ReplaceStep::Create;
  const int32_t replaced = ReplaceFileContent(path, text, &failed);
  if (replaced == 0) return 1;
  if (failed == ReplaceStep::Create) {
    session.Log(kLogFailure, "WriteInfoFile got error %d trying to open settings file %s", -replaced, path);
    return SettingsFileError(-replaced);
  }
  const int32_t result = SettingsFileError(-replaced);
  if (failed == ReplaceStep::SyncFolder) {
    session.Log(kLogFailure,
                "WriteInfoFile got error %d trying to sync the folder of settings file %s; the new file is in place "
                "but may not survive a power cut",
                result, path);
    return result;
  }
  session.Log(kLogFailure, "WriteInfoFile got error %d trying to write settings file %s; the old file is kept", result,
              path);
  return result;
}

}  // namespace

int32_t WriteInfoFile(Orva_protocol& session, const char* path) {
  if (!path || !path[0]) return kProtocolMissingArgument;

  std::string text;
  try {
    text = kSettingsFileHeader;
    switch (SettingsFamilyOf(session.identityType)) {
      case SettingsFamily::Logger:
        if (int32_t rc = loggerBody(session, text); rc != 1) return rc;
        break;
      case SettingsFamily::Sensor:
        sensorBody(session, text);
        break;
      default:
        instrumentBody(session, text);
        break;
    }
  } catch (const std::bad_alloc&) {
    return kProtocolOutOfMemory;
  }

  return replaceFile(session, path, text);
}
