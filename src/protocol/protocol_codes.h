// Result codes of the protocol session. Codes of the command channel pass
// through unchanged unless an operation says otherwise.
#pragma once

#include <cstdint>

enum : int32_t {
  kProtocolFirmwareCorrupt = -1,    // the instrument reports its firmware code corrupt
  kProtocolMissingArgument = -10,   // a required argument is missing or empty
  kProtocolInvalidValue = -11,      // a value given to the session is not valid
  kProtocolSerialNumberRefused = -12,  // the instrument refuses a new serial number
  kProtocolNotForThisType = -13,    // the operation does not apply to this instrument type
  kProtocolLoginFailed = -25,
  kProtocolBadAnswer = -30,         // the instrument's answer was not understood
  kProtocolOutOfMemory = -60,
  kProtocolDataFlashFailed = -65,   // the instrument's data storage chip reports a failure
  kProtocolFileMissing = -102,      // the settings file does not exist
  kProtocolFileAccessDenied = -105, // the settings file may not be read
  kProtocolFileBadHandle = -106,    // the settings file could not be used
  kProtocolFileSystemError = -1000, // minus the system error number: another failure of the settings file
  kProtocolNotSupported = -120,     // the instrument or its firmware version is not supported
};
