// Reading a digital sensor's snapshot from the settings backup file into the
// session's SDI-12 object: its address, both calibrations and its serial
// number. A sensor has no settings mask.
#include <string>

#include "orva_protocol.h"
#include "protocol_codes.h"
#include "settings_file_shared.h"

int32_t ReadSensorSettings(Orva_protocol& session, const std::string& text) {
  if (!HasTypeLine(text, kSensorTypeCode)) return kProtocolBadAnswer;
  OrvaSDI12& sensor = session.sensor;
  int32_t address = 0;
  if (ReadNumberValue(text, "addressInt", &address)) sensor.address = static_cast<char>(address & 0xFF);
  // The texts are what the file holds, empty ones included.
  ReadTextValue(text, "calibration", sensor.x4Calibration, sizeof sensor.x4Calibration - 1);
  ReadTextValue(text, "calibration2", sensor.xaCalibration, sizeof sensor.xaCalibration - 1);
  ReadTextValue(text, "sn", sensor.serialNumber, sizeof sensor.serialNumber - 1);
  session.savedMask = 0;
  return 1;
}
