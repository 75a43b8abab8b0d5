// The settings of the instruments that take one command per setting: for
// the settings held in one or two plain fields, the commands that read and
// write them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instrument_settings_record.h"

// One field of the record: a text of at most `width` characters, or a number.
struct SettingField {
  char* text;  // nullptr for a number
  size_t width;
  int32_t* number;
};

// One command pair of a setting. The read command goes out with "\r"; the
// write command ("set -sn") goes out as "<write> <value>\r".
struct SettingPart {
  const char* read;
  const char* write;         // nullptr: the setting is never written
  const char* writeMessage;  // after a confirmed write: the value ("%s" or "%ld") and the milliseconds
  SettingField (*field)(InstrumentSettingsRecord& record);
};

// A setting held in one field, or in two read and written one after the
// other.
struct SettingCommand {
  uint32_t bit;
  SettingPart parts[2];  // the second part's `read` is nullptr for a single field
  bool writeBackwards = false;  // written second part first
};

// The setting of `bit` for an instrument of `type`, or nullptr for the bits
// served otherwise (the calibration list, the record sets), for bits without
// a command, and for the "-cal7"/"-calA" pair on kinds other than the
// PLOTNODE.
const SettingCommand* FindSettingCommand(uint32_t bit, int type);
