// The sensor's calibrations: reading and writing them, and turning an old
// nine-number calibration into the six-number form.
#include <cstdio>
#include <cstring>

#include "channel_codes.h"
#include "orva_sdi12.h"

namespace {

// The sequence is sent up to three times and stops at the first send that gives no error.
constexpr int kAttentionTries = 3;
// An Xa answer shorter than this holds no calibration.
constexpr size_t kShortestXaAnswer = 9;
// The default Xa answers of the sensors that have none, by version.
constexpr int32_t kOldestXaDefaultUpTo = 355;
// For types x and z, versions up to 355 take the oldest default and 356 to 390 the newer one;
// above 390 there is none, and xaCalibration comes from the sensor's short answer or an empty
// text.
constexpr int32_t kNewerXaDefaultUpTo = 390;
constexpr const char* kOldestXaDefault = "a 1 1.44832 1.91683 2.35961 2.991";
constexpr const char* kNewerXaDefault = "a 1 1.32691 1.92037 2.55926 2.98976";

bool hasSecondCalibration(char type) { return type == 'x' || type == 'y' || type == 'z'; }

}  // namespace

// Returns 1, or the negative error of the read that failed. X4 is stored before Xa is asked for,
// so it stays filled when the Xa read fails.
int32_t OrvaSDI12::SDIGetSensorCalibration() {
  // The attention sequence; the reads below go on whatever it gives.
  int32_t rc = 0;
  for (int i = 0; i < kAttentionTries; ++i) {
    rc = SDISendCommand("?!", nullptr, nullptr, nullptr);
    if (rc >= 0) break;
  }
  if (rc < 0) Log("SDIGetSensorCalibration \"attention sequence\" recieved error %i", rc);

  char reply[kAnswerSize];
  uint32_t capacity = sizeof reply;
  rc = SDISendCommand("?X4!", reply, &capacity, nullptr);
  if (rc < 0) {
    Log("SDIGetSensorCalibration recieved error %i looking for X4", rc);
    return rc;
  }
  SensorAnswerValue(reply, x4Calibration, sizeof x4Calibration - 1);
  Log("SDIGetSensorCalibration found calibration X4 \"%s\"", x4Calibration);
  // Other types end here and leave xaCalibration untouched; SDIGetSensorSettings has emptied it
  // beforehand.
  if (!hasSecondCalibration(sensorType)) return 1;

  capacity = sizeof reply;
  rc = SDISendCommand("?Xa!", reply, &capacity, nullptr);
  if (rc < 0) {
    Log("SDIGetSensorCalibration recieved error %i looking for Xa", rc);
    // Type y has no default to fall back on, so its failed read goes to the caller.
    if (sensorType == 'y') return rc;
  }
  // After a failed read the buffer can still hold the X4 answer, which must not be taken for Xa.
  const char* xaAnswer = rc >= 0 ? reply : "";
  if (sensorType != 'y' && (rc < 0 || std::strlen(reply) < kShortestXaAnswer)) {
    if (sensorVersion <= kOldestXaDefaultUpTo) {
      xaAnswer = kOldestXaDefault;
    } else if (sensorVersion <= kNewerXaDefaultUpTo) {
      xaAnswer = kNewerXaDefault;
    }
  }
  SensorAnswerValue(xaAnswer, xaCalibration, sizeof xaCalibration - 1);
  // This text is later placed inside a "?X5...!" command, so it ends at its first newline. Without
  // a newline strcspn gives the length and only the NUL is rewritten.
  x4Calibration[std::strcspn(x4Calibration, "\n")] = '\0';
  Log("SDIGetSensorCalibration found calibration Xa \"%s\"", xaCalibration);
  return 1;
}

// A null argument selects the stored x4Calibration. An empty text returns 0 and sends nothing.
int32_t OrvaSDI12::SDISetSensorCalibration(const char* calibration) {
  const char* x4 = calibration ? calibration : x4Calibration;
  if (!x4[0]) {
    Log("SDISetSensorCalibration doesn't have a valid X5 calibration string");
    return 0;
  }
  const bool second = hasSecondCalibration(sensorType) && xaCalibration[0];
  // Both texts are checked before either is sent, so an unfit Xa text cannot leave the sensor with
  // only its X5 calibration written.
  if (!FitsSensorCommand(x4) || (second && !FitsSensorCommand(xaCalibration))) {
    Log("SDISetSensorCalibration did not set sensor calibration");
    return kDeviceInvalidValue;
  }

  char command[kSensorCalibrationSize + 8];
  std::snprintf(command, sizeof command, "?X5%s!", x4);
  int32_t last = 0;
  int32_t result = WriteUntilConfirmed(command, &last);
  if (result == 1) {
    Log("SDISetSensorCalibration successfully set sensor X5 calibration to \"%s\"", x4);
  } else if (last < 0) {
    Log("SDISetSensorCalibration recieved error %i for X5", last);
  }

  if (second) {
    std::snprintf(command, sizeof command, "?Xb%s!", xaCalibration);
    int32_t status = WriteUntilConfirmed(command, &last);
    if (status == 1) {
      Log("SDISetSensorCalibration successfully set sensor Xb calibration to \"%s\"", xaCalibration);
      if (result >= 0) result = 1;
    } else {
      if (last < 0) Log("SDISetSensorCalibration recieved error %i for Xb", last);
      // A failed Xb write decides the result even when X5 was confirmed.
      result = status;
    }
  }
  if (result != 1) Log("SDISetSensorCalibration did not set sensor calibration");
  return result;
}

// The test looks at the version, not at the text: a second call on the same sensor would take the
// six numbers for old ones. Returns 0 when there was nothing to convert.
int32_t OrvaSDI12::SDIConvertCalibration() {
  if (sensorVersion >= kSixNumberCalibrationFrom) return 0;
  char converted[kSensorCalibrationSize];
  // The result goes to a buffer of its own because the source is still being read while it is
  // written.
  ConvertOldCalibration(x4Calibration, converted, sizeof converted);
  std::memcpy(x4Calibration, converted, sizeof x4Calibration);
  return 1;
}
