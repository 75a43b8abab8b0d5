// The sensor's identification, address, type and serial number.
#include <cstdio>
#include <cstring>

#include "channel_codes.h"
#include "orva_sdi12.h"

namespace {

// Sensors without the type command are known by the model field of their
// identification (the model name padded to six characters).
struct ModelType {
  const char* model;
  char type;
};
// Searched in order, and the first model found anywhere in sensorInfo wins. The padding blanks are
// part of the match.
constexpr ModelType kModelTypes[] = {
    {"K4A   ", 'z'},
    {"HU-QM ", '}'},
    {"HU-QE ", 127},
};

constexpr size_t kSerialCommandSize = 63;  // "?X#%s!": at most 62 characters

}  // namespace

// One answer fills address, sensorInfo and sensorVersion together; after an error all three keep
// their old values. Returns the version itself, not 1, so callers test for a negative result.
int32_t OrvaSDI12::SDIGetSensorVersion() {
  char reply[kAnswerSize];
  uint32_t capacity = sizeof reply;
  int32_t rc = SDISendCommand("?I!", reply, &capacity, nullptr);
  if (rc < 0) {
    Log("SDIGetSensorVersion recieved error %i", rc);
    return rc;
  }
  SensorIdentification identification;
  ParseSensorIdentification(reply, &identification);
  address = identification.address;
  std::memcpy(sensorInfo, identification.info, sizeof sensorInfo);
  sensorVersion = identification.version;
  Log("SDIGetSensorVersion found sensor info: %s", sensorInfo);
  return sensorVersion;
}

// Leaves the address member alone; it is the caller who passes the address read before the update.
// An address that fails the check is refused before anything is sent.
int32_t OrvaSDI12::SDISetSensorAddress(char newAddress) {
  if (!IsSensorAddress(newAddress)) {
    Log("SDISetSensorAddress could not set sensor address to '%c'", newAddress);
    return kDeviceInvalidValue;
  }
  char command[8];
  // The command is sent to address '0', not to the '?' the other commands use: for a new address
  // '3' it reads "0A3!".
  std::snprintf(command, sizeof command, "0A%c!", newAddress);
  char reply[kAnswerSize];
  uint32_t capacity = sizeof reply;
  int32_t rc = SDISendCommand(command, reply, &capacity, nullptr);
  if (rc < 0) {
    Log("SDISetSensorAddress recieved error %i", rc);
    return rc;
  }
  // The change counts as done only if the answer begins with the new address; another first
  // character gives kDeviceBadAnswer.
  if (reply[0] == newAddress) {
    Log("SDISetSensorAddress successfully set sensor address to '%c'", newAddress);
    return 1;
  }
  Log("SDISetSensorAddress could not set sensor address to '%c'", newAddress);
  return kDeviceBadAnswer;
}

int32_t OrvaSDI12::SDIGetSensorType() {
  char reply[kAnswerSize];
  uint32_t capacity = sizeof reply;
  int32_t rc = SDISendCommand("?X8!", reply, &capacity, nullptr);
  char type = rc >= 0 ? SensorTypeOfAnswer(reply) : 0;
  // An answer that names no type is turned into an error, so that it too goes through the model
  // table below.
  if (rc >= 0 && type == 0) rc = kDeviceBadAnswer;
  if (rc < 0) {
    Log("SDIGetSensorType recieved error %i", rc);
    // The identification is asked for only if no earlier call has stored it. Should this fail as
    // well, sensorInfo stays empty and no model matches.
    if (!sensorInfo[0]) SDIGetSensorVersion();
    for (const ModelType& known : kModelTypes) {
      if (std::strstr(sensorInfo, known.model)) {
        type = known.type;
        break;
      }
    }
  }
  // Stored even when it is 0, so a type from an earlier sensor cannot linger and steer the
  // calibration reads.
  sensorType = type;
  if (type == 0) {
    Log("SDIGetSensorType couldn't detirmine sensor type");
    return kDeviceUnsupported;
  }
  Log("SDIGetSensorType found sensor type as \"%c\"", type);
  return 1;
}

int32_t OrvaSDI12::SDIGetSensorSN() {
  char reply[kAnswerSize];
  uint32_t capacity = sizeof reply;
  int32_t rc = SDISendCommand("?X#!", reply, &capacity, nullptr);
  if (rc < 0) {
    Log("SDIGetSensorSN recieved error %i looking for X#", rc);
    return rc;
  }
  // An answer of the address alone: the sensor has no serial number.
  if (SensorAnswerValue(reply, serialNumber, sizeof serialNumber - 1) == 0) return 0;
  Log("SDIGetSensorSN found SN \"%s\"", serialNumber);
  return 1;
}

// Returns 0 without sending when no serial number was read, which lets SDISetSensorSettings call
// it for such sensors too. Otherwise the result is that of WriteUntilConfirmed.
int32_t OrvaSDI12::SDISetSensorSN() {
  if (!serialNumber[0]) {
    Log("SDISetSensorSN didn't find a valid serial number");
    return 0;
  }
  // Checked before the command is built, since the number becomes part of the command text.
  if (!FitsSensorCommand(serialNumber)) {
    Log("SDISetSensorSN didn't find a valid serial number");
    return kDeviceInvalidValue;
  }
  char command[kSerialCommandSize];
  std::snprintf(command, sizeof command, "?X#%s!", serialNumber);
  int32_t last = 0;
  int32_t status = WriteUntilConfirmed(command, &last);
  if (status == 1) {
    Log("SDISetSensorSN successfully set sensor serial number to \"%s\"", serialNumber);
  } else if (last < 0) {
    Log("SDISetSensorSN recieved error %i setting serial number.", last);
  }
  return status;
}
