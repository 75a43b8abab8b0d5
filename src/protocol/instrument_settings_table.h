// The settings of the instruments that take one command per setting, as
// data: for each setting its mask bit, the record field and its width, its
// key in the settings backup file, and the commands that read and write it;
// and for each kind the settings it keeps. The capture rounds, the settings
// file's writer and its reader all walk these tables.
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

// One field of a setting with its command pair and its file key. The read
// command goes out with "\r"; the write command ("set -sn") goes out as
// "<write> <value>\r".
struct SettingPart {
  const char* read;
  const char* write;         // nullptr: the setting is never written
  const char* writeMessage;  // after a confirmed write: the value ("%s" or "%ld") and the milliseconds
  const char* key;           // the settings file's key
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

// The first part whose file key is `key`, or nullptr: which field of the
// record the settings file's line `key` holds.
const SettingPart* FindSettingPartByKey(const char* key);

// The settings the capture of `type` reads with firmware `version`
// (M*100 + a*10 + b); 0 for kinds that are not captured one command per
// setting.
uint32_t InstrumentCaptureMask(int type, uint32_t version);

// Every setting `type` captures with any firmware version.
uint32_t InstrumentKindMask(int type);

// The settings a settings file without a record of what was captured (as
// earlier builds wrote them) restores for `type`.
uint32_t EarlierFileMask(int type);

// Calls `visit` with every part of the settings of `mask` that `type` keeps
// in single fields (not the calibration list nor the record sets), from
// the lowest bit up.
template <typename Visit>
void ForEachSettingPart(uint32_t mask, int type, Visit visit) {
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (!(mask & bit)) continue;
    const SettingCommand* command = FindSettingCommand(bit, type);
    if (!command) continue;
    for (const SettingPart& part : command->parts) {
      if (part.read) visit(*command, part);
    }
  }
}
