// The setting members: one command operation per setting of the channel's
// record. Each reads (mode other than 1) the setting into its field of the
// channel's record or writes it (mode 1) from there, and returns 1 or a code;
// a member answers -1, without any exchange, when the instrument lacks what
// it needs. Text fields have the width of the record's field.
#pragma once

#include <cstdint>

#include "humo_protocol.h"

// Device name, 9 bytes; a name to write must pass the device-name rule. A read
// that gets an empty answer returns -36.
int32_t NameCommand(Humo_Protocol& channel, char* name, int mode);
int32_t DeviceIDCommand(Humo_Protocol& channel, char* deviceId, int mode);  // 9 bytes
int32_t ReportCommand(Humo_Protocol& channel, int32_t* reportMode, int mode);
// Five depths; a read without the capability sets them to 255 (none).
int32_t DepthCommand(Humo_Protocol& channel, uint8_t* depths, int mode);
int32_t LatitudeCommand(Humo_Protocol& channel, double* latitude, int mode);    // 0.0: none
int32_t LongitudeCommand(Humo_Protocol& channel, double* longitude, int mode);  // 0.0: none
// Quarter hours east of UTC; writing -2 writes (and stores) the computer's
// own offset, daylight saving included.
int32_t TimeZoneCommand(Humo_Protocol& channel, int32_t* timeZone, int mode);
int32_t SiteCommand(Humo_Protocol& channel, char* site, int mode);          // 26 bytes
int32_t SNCommand(Humo_Protocol& channel, char* serialNumber, int mode);    // 16 bytes
int32_t WakeCommand(Humo_Protocol& channel, int32_t* wakeInterval, int mode);
// PADC rate in hertz; old logger firmware below 1.65 has none (-1).
int32_t PADCCommand(Humo_Protocol& channel, int32_t* padcRate, int mode);
// Five port values; a read without the capability sets them to 0.
int32_t PortsCommand(Humo_Protocol& channel, uint8_t* ports, int mode);
// Radio mode; an nX7 is always mode 16.
int32_t RmodeCommand(Humo_Protocol& channel, int32_t* radioMode, int mode);
int32_t DataParameterCommand(Humo_Protocol& channel, int32_t* dataParameter, int mode);
int32_t OrvaBuildCommand(Humo_Protocol& channel, char* buildText, int mode);  // 17 bytes
int32_t APNCommand(Humo_Protocol& channel, char* apn, int mode);              // 36 bytes
int32_t APNUserCommand(Humo_Protocol& channel, char* apnUser, int mode);      // 36 bytes
int32_t APNPasswdCommand(Humo_Protocol& channel, char* apnPassword, int mode);  // 36 bytes, secret
// Auth key, 33 bytes, secret: a key to write must start with 32 hexadecimal
// digits (-11 otherwise) and is cut after them.
int32_t AuthKeyCommand(Humo_Protocol& channel, char* authKey, int mode);
int32_t HostCommand(Humo_Protocol& channel, char* host, int mode);  // 64 bytes
int32_t IPPortCommand(Humo_Protocol& channel, int32_t* ipPort, int mode);

// ADC calibrations.
enum : int {
  kAdcCal30 = 1,  // "-adc30"
  kAdcCal15 = 2,  // "-adc15"
};
// Reads or writes the five (slope, offset) pairs of calibration `kind`; an
// instrument with the short form keeps only the first pair. Returns 1, -1
// when a value read is 0 or above 254 or the check value does not match,
// -10 (no destination), -11 (unknown kind), -30 or an exchange code.
int32_t ADCcalCommand(Humo_Protocol& channel, int kind, uint8_t* slopes, uint8_t* offsets, int mode);
