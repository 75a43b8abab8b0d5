// Everything of a sensor that must survive a firmware update: taken before
// it, written back after it.
#include "orva_sdi12.h"

int32_t OrvaSDI12::SDIGetSensorSettings() {
  sensorInfo[0] = '\0';
  x4Calibration[0] = '\0';
  xaCalibration[0] = '\0';
  serialNumber[0] = '\0';
  sensorVersion = 0;
  address = '0';
  sensorType = 0;

  int32_t rc = SDIGetSensorVersion();
  if (rc < 0) return rc;
  SDIGetSensorType();
  SDIGetSensorSN();
  rc = SDIGetSensorCalibration();
  if (rc < 0) return rc;
  if ((sensorType == 'u' || sensorType == 't') && sensorVersion < kSixNumberCalibrationFrom) SDIConvertCalibration();
  return 1;
}

int32_t OrvaSDI12::SDISetSensorSettings() {
  SDISetSensorSN();
  // The freshly updated sensor answers on address '0'.
  int32_t addressResult = SDISetSensorAddress(address);
  int32_t calibrationResult = SDISetSensorCalibration(x4Calibration);
  if (calibrationResult < 0) return calibrationResult;
  if (addressResult < 0) return addressResult;
  return 1;
}
