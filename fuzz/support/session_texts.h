// For the fuzz targets that fill a protocol session from outside input:
// every text the session holds must stay terminated within its field.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "orva_protocol.h"

template <size_t N>
void CheckTerminated(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

inline void CheckDeviceSettingsTexts(const DeviceSettingsRecord& r) {
  CheckTerminated(r.className), CheckTerminated(r.deviceId), CheckTerminated(r.deviceName);
  CheckTerminated(r.serialNumber), CheckTerminated(r.versionText), CheckTerminated(r.buildText);
  CheckTerminated(r.site), CheckTerminated(r.radioVersion), CheckTerminated(r.apn), CheckTerminated(r.apnUser);
  CheckTerminated(r.apnPassword), CheckTerminated(r.authKey), CheckTerminated(r.host);
}

// The channel's record, the logger settings, the instrument settings, the
// sensor's snapshot and the record sets.
inline void CheckSessionTexts(const Orva_protocol& session) {
  CheckDeviceSettingsTexts(session.channel.settings);
  CheckDeviceSettingsTexts(session.loggerSettings);
  const InstrumentSettingsRecord& i = session.instrumentSettings;
  CheckTerminated(i.sn), CheckTerminated(i.name), CheckTerminated(i.location), CheckTerminated(i.config);
  CheckTerminated(i.unitsText), CheckTerminated(i.sample), CheckTerminated(i.chai), CheckTerminated(i.fvals);
  CheckTerminated(i.uvals), CheckTerminated(i.adc), CheckTerminated(i.adccal), CheckTerminated(i.adc15);
  CheckTerminated(i.adc30), CheckTerminated(i.ext), CheckTerminated(i.tadj), CheckTerminated(i.hadj);
  CheckTerminated(i.wtoffset), CheckTerminated(i.wtfactory), CheckTerminated(i.p1offset), CheckTerminated(i.sys);
  CheckTerminated(i.autoText);
  for (const auto& cal : i.cal) CheckTerminated(cal);
  const OrvaSDI12& s = session.sensor;
  CheckTerminated(s.sensorInfo), CheckTerminated(s.x4Calibration), CheckTerminated(s.xaCalibration);
  CheckTerminated(s.serialNumber);
  for (const RecordSet* set : {&session.userRecords, &session.equationRecords}) {
    for (int32_t n = 0; n < set->count; ++n) CheckTerminated(set->records[n].text);
  }
}
