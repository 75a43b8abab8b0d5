// A settings backup file may be cut short or edited by hand: the input is a
// file's text, read by the reader of one family. Every text field must stay
// terminated within its width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "orva_protocol.h"
#include "settings_file_shared.h"

namespace {

template <size_t N>
void checkText(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) abort();
}

void checkSession(const Orva_protocol& session) {
  const DeviceSettingsRecord& l = session.loggerSettings;
  checkText(l.deviceId), checkText(l.deviceName), checkText(l.serialNumber), checkText(l.buildText);
  checkText(l.site), checkText(l.apn), checkText(l.apnUser), checkText(l.apnPassword), checkText(l.authKey);
  checkText(l.host);
  const InstrumentSettingsRecord& s = session.instrumentSettings;
  checkText(s.sn), checkText(s.name), checkText(s.location), checkText(s.config), checkText(s.unitsText);
  checkText(s.sample), checkText(s.chai), checkText(s.fvals), checkText(s.uvals), checkText(s.adc);
  checkText(s.adccal), checkText(s.adc15), checkText(s.adc30), checkText(s.ext), checkText(s.tadj);
  checkText(s.hadj), checkText(s.wtoffset), checkText(s.wtfactory), checkText(s.p1offset), checkText(s.sys);
  checkText(s.autoText);
  for (const auto& cal : s.cal) checkText(cal);
  checkText(session.sensor.x4Calibration), checkText(session.sensor.xaCalibration);
  checkText(session.sensor.serialNumber);
  for (const RecordSet* set : {&session.userRecords, &session.equationRecords}) {
    for (int32_t i = 0; i < set->count; ++i) checkText(set->records[i].text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int8_t kTypes[] = {kTypeTL30, kTypeNX7, kTypeQLG, kTypeTL3B, kTypeRB, kTypeHUMOXE, kTypeHMINI,
                                  kTypePW,   kTypeTQ,  kTypeHSRB, kTypeH8C, kTypeDPX7, kTypePTR, kTypePLOTNODE,
                                  kTypeHR,   kTypeHCD, kTypePW70, kTypeHVS, kTypeHG9, kTypeTL3};
  if (size == 0) return 0;
  // The first byte picks the family's reader, and firmware before or after
  // the versions that capture more (bit 7); the rest is the file's text.
  const int8_t type = kTypes[(data[0] & 0x7F) % std::size(kTypes)];
  const int32_t version = (data[0] & 0x80) ? 205 : 100;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  Orva_protocol session(nullptr);
  // No key exists there: sealed values are read as ones that do not open.
  session.credentials = CredentialBox("/nonexistent-orva-fuzz/credentials.key");
  session.identityType = type;
  session.identity.version = static_cast<uint32_t>(version);
  session.loggerSettings.version = version;
  const int32_t rc = ReadSettingsText(session, text, "fuzz.settings.txt");
  if (rc != 1 && rc != -30 && rc != -13 && rc != -60) abort();
  checkSession(session);
  return 0;
}
