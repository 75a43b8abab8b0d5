// The SDI-12 sensor object: reads and writes a digital sensor's identity,
// type, serial number, address and calibration through the comm device on
// the instrument channel's serial port. It uses the channel's serial link
// directly: sensor answers end with a carriage return, not with a prompt,
// and a silent bus is probed in a way of its own.
#pragma once

#include <cstdint>

#include "humo_protocol.h"
#include "printf_format.h"
#include "sdi12_answers.h"

class OrvaSDI12 {
 public:
  static constexpr uint32_t kAnswerSize = 256;  // 255 characters + terminator
  static constexpr uint32_t kDefaultWaitMs = 2000;
  static constexpr uint32_t kDefaultTries = 5;
  // Sensors from this version on hold their X4 calibration in the
  // six-number form; older ones of types 'u' and 't' in the nine-number form.
  static constexpr int32_t kSixNumberCalibrationFrom = 340;

  // Neither the log (may be nullptr) nor the channel is owned.
  OrvaSDI12(OrvaLog* log, Humo_Protocol& channel);
  OrvaSDI12(const OrvaSDI12&) = delete;
  OrvaSDI12& operator=(const OrvaSDI12&) = delete;

  // The snapshot of the sensor that SDIGetSensorSettings takes before an
  // update and SDISetSensorSettings writes back after it.
  char address = '0';
  char sensorInfo[kSensorInfoSize] = {};
  char x4Calibration[kSensorCalibrationSize] = {};
  char xaCalibration[kSensorCalibrationSize] = {};
  char serialNumber[kSensorSerialSize] = {};
  char sensorType = 0;  // 0: not known
  int32_t sensorVersion = 0;

  // Milliseconds to wait for an answer's carriage return, and tries per
  // command. Only a test has reason to shorten the wait.
  uint32_t wait = kDefaultWaitMs;
  uint32_t tries = kDefaultTries;

  // Sends one command (an address, a body and '!'), waking the comm device
  // with '|' on every other try and probing the bus when the sensor is
  // silent. `answer` (may be nullptr) receives at most *capacity - 1 bytes,
  // terminated; *capacity is then the copied length (0 after a failure).
  // Returns the answer's byte count, -22 (the sensor stayed silent while the
  // bus answered), -21 (the bus is silent) or a link failure.
  int32_t SDISendCommand(const char* command, char* answer, uint32_t* capacity, uint32_t* elapsedMs);

  // Reads the identification: address, info and version. Returns the
  // version (0 or more) or a code.
  int32_t SDIGetSensorVersion();
  // Moves the sensor from address '0' to `newAddress`. Returns 1, -30 (the
  // sensor did not take it), -11 (not an SDI-12 address) or a code.
  int32_t SDISetSensorAddress(char newAddress);
  // Reads the X4 calibration and, for types 'x', 'y' and 'z', the Xa
  // calibration (with the default Xa calibration of the version when the
  // sensor has none). Returns 1 or a code.
  int32_t SDIGetSensorCalibration();
  // Writes `calibration` (nullptr: the stored X4 calibration) and, for
  // types 'x', 'y' and 'z', the stored Xa calibration. Returns 1, 0 (nothing
  // to write), -34 (refused), -11 (a text no command can carry) or a code.
  int32_t SDISetSensorCalibration(const char* calibration = nullptr);
  // Reads the serial number. Returns 1, 0 (the sensor has none) or a code.
  int32_t SDIGetSensorSN();
  // Writes the stored serial number. Returns 1, 0 (none stored), -34, -11
  // or a code.
  int32_t SDISetSensorSN();
  // Reads the sensor type, or works it out from the identification's model
  // field. Returns 1 or -1 (not known).
  int32_t SDIGetSensorType();
  // Reads everything that must survive an update. Returns 1 or a code.
  int32_t SDIGetSensorSettings();
  // Writes it back. Returns 1 or the first failure of calibration, address.
  int32_t SDISetSensorSettings();
  // Turns an old nine-number X4 calibration into the six-number form for a
  // sensor version below 340. Returns 1, or 0 when not needed.
  int32_t SDIConvertCalibration();

 private:
  // Writes one log line at level 30 with the tag "OrvaSDI12".
  void Log(const char* format, ...) const ORVA_PRINTF_FORMAT(2, 3);
  // The bytes for the comm device: '|' three times 30 ms apart, then "?!".
  // True when the bus answered.
  bool ProbeBus();
  // Writes a text up to `tries` times until the sensor answers "OK" (1) or
  // "ERROR" (-34); a failed exchange gives its code, any other answer -22.
  // *lastExchange gets the result of the last exchange.
  int32_t WriteUntilConfirmed(const char* command, int32_t* lastExchange);

  OrvaLog* log_;
  Humo_Protocol& channel_;
  char answer_[kAnswerSize] = {};  // the last raw answer
};
