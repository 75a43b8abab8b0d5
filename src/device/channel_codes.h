// Result codes of the instrument command channel. Every channel operation
// returns a signed 32-bit result: positive for success (1, or a byte count),
// 0 for nothing done, negative for one of these codes. Failures of the serial
// link (-6, -21, -60, negated errno) pass through unchanged.
#pragma once

#include <cstdint>

enum : int32_t {
  kDeviceUnsupported = -1,         // capability missing, or nothing at all succeeded
  kDeviceNoPortName = -6,          // baud change without a port name (link)
  kDeviceMissingArgument = -10,    // absent record, text or destination
  kDeviceInvalidValue = -11,       // value out of range, unknown mode
  kDeviceSettingRefused = -12,     // a setting was refused or cannot be written here
  kDeviceNotInThisBuild = -13,     // connection kind or old firmware not supported
  kDeviceNotListening = -20,       // nothing listens, or the host cannot change its rate
  kDeviceNoAnswer = -21,           // every try heard nothing (also a closed port)
  kDeviceNoAnswerLastTry = -22,    // the last try heard nothing
  kDeviceNoCommandMode = -23,      // radio module not in command mode, or no radio
  kDeviceBadAnswer = -30,          // answer not what the command expects
  kDeviceEmptyAnswer = -31,        // "\r\r>", or a value missing from an answer
  kDeviceEcho = -32,               // the instrument echoes the command back
  kDeviceRelayActive = -33,        // echo heard during discovery or login
  kDeviceRefused = -34,            // "ERROR", "Unsupported" or a '?'
  kDevicePartial = -35,            // some of the requested settings failed
  kDeviceEmptyName = -36,          // the name query got an empty answer
  kDeviceWrongIdentity = -37,      // identity check before erasing failed
  kDeviceCancelled = -40,          // cancelled through the progress hook
  kDeviceNoRadio = -45,            // the instrument reports "No Radio"
  kDeviceNameBadCharacter = -50,   // space, control character, DEL or 255
  kDeviceNameReservedCharacter = -51,  // one of ? \ " / < > * | : ; ,
  kDeviceNameReservedWord = -52,   // equals a command word of the instrument
  kDeviceNameEmpty = -53,
  kDeviceNameTooLong = -54,        // more than 8 characters
  kDeviceNameHighByte = -56,       // a byte above 127
  kDeviceOutOfMemory = -60,
  kDeviceDataFlashFailed = -65,    // "DataFlash FAIL"
  kDeviceLoaderAnswered = -80,     // the bootstrap loader answered ('+')
  kDeviceLoaderPrompt = -81,       // the bootstrap loader's prompt ('$') heard twice
};
