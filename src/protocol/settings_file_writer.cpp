// Writing the settings backup file: the header and the body of the
// session's instrument family, built in memory first so that a credential
// that cannot be sealed stops the write before the file is touched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "device_classes.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "settings_file.h"
#include "settings_file_shared.h"

namespace {

// Appends one formatted line.
void appendLine(std::string& body, const char* format, ...) __attribute__((format(printf, 2, 3)));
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
  return 1;
}

void recordLines(std::string& body, const char* word, const RecordSet& set) {
  for (int32_t i = 0; i < set.count && set.records && set.records[i].text[0]; ++i) {
    appendLine(body, "%s%02d=\"%s\"\r\n", word, i, set.records[i].text);
  }
}

void instrumentBody(const Orva_protocol& session, std::string& body) {
  const InstrumentSettingsRecord& s = session.instrumentSettings;
  appendLine(body, "type=\"%s\"\r\n", InstrumentTypeCode(session.identityType));
  appendLine(body, "name=\"%s\"\r\n", s.name);
  appendLine(body, "sn=\"%s\"\r\n", s.sn);
  appendLine(body, "lang=\"%ld\"\r\n", static_cast<long>(s.lang));
  appendLine(body, "OrvaBuild=\"%s\"\r\n", s.build);
  appendLine(body, "contr=\"%ld\"\r\n", static_cast<long>(s.contr));
  appendLine(body, "config=\"%s\"\r\n", s.config);
  appendLine(body, "fvals=\"%s\"\r\n", s.fvals);
  appendLine(body, "uvals=\"%s\"\r\n", s.uvals);
  appendLine(body, "units=\"%ld\"\r\n", static_cast<long>(s.units));
  appendLine(body, "adc=\"%s\"\r\n", s.adc);
  appendLine(body, "adccal=\"%s\"\r\n", s.adccal);
  appendLine(body, "calprefs=\"%s\"\r\n", s.calprefs);
  appendLine(body, "HRUnits=\"%s\"\r\n", s.unitsText);
  appendLine(body, "sample=\"%s\"\r\n", s.sample);
  appendLine(body, "adc15=\"%s\"\r\n", s.adc15);
  appendLine(body, "adc30=\"%s\"\r\n", s.adc30);
  appendLine(body, "location=\"%s\"\r\n", s.location);
  appendLine(body, "chai=\"%s\"\r\n", s.chai);
  appendLine(body, "extCal=\"%s\"\r\n", s.ext);
  appendLine(body, "tadj=\"%s\"\r\n", s.tadj);
  appendLine(body, "tau=\"%ld\"\r\n", static_cast<long>(s.tau));
  appendLine(body, "hadj=\"%s\"\r\n", s.hadj);
  if (session.identityType == kTypeHR) {
    for (int i = 0; i < kCalibrationTextCount && s.cal[i][0]; ++i) appendLine(body, "cal%02d=\"%s\"\r\n", i, s.cal[i]);
  } else if (session.identityType == kTypePLOTNODE) {
    // The two calibrations of a plot node are numbered from 01.
    for (int i = 0; i < 2 && s.cal[i][0]; ++i) appendLine(body, "cal%02d=\"%s\"\r\n", i + 1, s.cal[i]);
  }
  recordLines(body, "user", session.userRecords);
  recordLines(body, "eqn", session.equationRecords);
}

void sensorBody(const Orva_protocol& session, std::string& body) {
  const OrvaSDI12& sensor = session.sensor;
  appendLine(body, "type=\"%s\"\r\n", kSensorTypeCode);
  appendLine(body, "identity=\"%s\"\r\n", sensor.sensorInfo);
  appendLine(body, "address=\"%c\"\r\n", sensor.address);
  appendLine(body, "addressInt=\"%i\"\r\n", sensor.address);
  appendLine(body, "calibration=\"%s\"\r\n", sensor.x4Calibration);
  appendLine(body, "calibration2=\"%s\"\r\n", sensor.xaCalibration);
  appendLine(body, "sn=\"%s\"\r\n", sensor.serialNumber);
}

// Writes all of `text`; 1 or the file error of the system error number.
int32_t writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SettingsFileError(errno);
    if (n == 0) return SettingsFileError(EIO);
    done += static_cast<size_t>(n);
  }
  return 1;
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

  // 0600 also for a file left with a wider mode: it holds the instrument's
  // settings and the sealed credentials.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    session.Log(kLogFailure, "WriteInfoFile got error %d trying to open settings file %s", error, path);
    return SettingsFileError(error);
  }
  int32_t result = writeAll(fd, text);
  if (result == 1 && ::fsync(fd) != 0) result = SettingsFileError(errno);
  if (::close(fd) != 0 && result == 1) result = SettingsFileError(errno);
  return result;
}
