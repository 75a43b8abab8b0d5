// The pieces the settings backup file's writer and readers share: which
// body an instrument type has, the file's fixed texts, and the readers of
// each family's body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "instrument_types.h"
#include "settings_file_values.h"

class Orva_protocol;

// The code of a failed file operation with system error number `error`:
// -102 missing, -105 access denied (also a read-only file system), -106 a
// bad handle, otherwise -1000 - error.
int32_t SettingsFileError(int error);

enum class SettingsFamily {
  None,        // a type without settings (UNKNOWN, TL3, HB, outside the table)
  Logger,      // settings as a whole through the channel's settings record
  Sensor,      // a digital sensor through the SDI-12 object
  Instrument,  // one command per setting
};

inline SettingsFamily SettingsFamilyOf(int type) {
  switch (type) {
    case kTypeTL3B:
    case kTypeTL30:
    case kTypeRB:
    case kTypeNX7:
    case kTypeQLG:
      return SettingsFamily::Logger;
    case kTypeHUMOXE:
      return SettingsFamily::Sensor;
    case kTypeUnknown:
    case kTypeTL3:
    case kTypeHB:
      return SettingsFamily::None;
    default:
      return type > 0 && type < kInstrumentTypeCount ? SettingsFamily::Instrument : SettingsFamily::None;
  }
}

// No settings file comes near this size; a larger file is not one.
inline constexpr size_t kLargestSettingsFile = 1024 * 1024;

inline constexpr const char* kSettingsFileHeader = "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\n";
inline constexpr const char* kSensorTypeCode = "Digital Sensor";

// The key of the line after a body that records the settings mask the
// capture ended with, in hexadecimal (instrument and logger bodies).
inline constexpr const char* kCapturedKey = "captured";

// The keys of the two credentials, which the file keeps sealed.
inline constexpr const char* kApnPasswordKey = "passwd";
inline constexpr const char* kAuthKeyKey = "authkey";

// Reads `key` into a text field, cut to the field's width; the field's bit
// joins `mask` when the value is not empty.
template <size_t N>
void ReadTextSetting(const std::string& text, const char* key, char (&field)[N], uint32_t bit, uint32_t* mask) {
  if (ReadTextValue(text, key, field, N - 1)) *mask |= bit;
}

// Reads `key` into a number field; the bit joins `mask` when the key and
// its quote are there.
inline void ReadNumberSetting(const std::string& text, const char* key, int32_t* field, uint32_t bit, uint32_t* mask) {
  if (ReadNumberValue(text, key, field)) *mask |= bit;
}

// The settings mask of the file's "captured" line: 1 with `mask` set, 0
// when the file has no such line (an earlier build wrote it) or the line
// lacks its closing quote (a cut file), -30 when the line holds no mask of
// at most 8 hexadecimal digits.
int32_t ReadCapturedMask(const std::string& text, uint32_t* mask);

// Reads a settings file's whole text into the session by the session's
// type. The text ends at its first NUL byte. `path` only names the file in
// log lines. Returns 1, -13, -30 or -60; on a failure no field changes.
int32_t ReadSettingsText(Orva_protocol& session, std::string text, const char* path);

// The family readers; `text` holds no NUL byte. Each parses into scratch
// copies and commits them to the session only when it returns 1.
int32_t ReadLoggerSettings(Orva_protocol& session, const std::string& text, const char* path);
int32_t ReadInstrumentSettings(Orva_protocol& session, const std::string& text);
int32_t ReadSensorSettings(Orva_protocol& session, const std::string& text);
