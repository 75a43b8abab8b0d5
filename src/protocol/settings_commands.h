// The settings of the instruments that take one command per setting: the
// bits of the instrument settings record's mask and, for the settings held
// in one or two plain fields, the commands that read and write them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instrument_settings_record.h"

// Mask bits of InstrumentSettingsRecord.
enum : uint32_t {
  kInstSettingName = 0x1,
  kInstSettingSerialNumber = 0x2,
  kInstSettingTypeAccepted = 0x4,  // no command: a settings file of this type was read
  kInstSettingLanguage = 0x8,
  kInstSettingContrast = 0x10,
  kInstSettingFvals = 0x20,
  kInstSettingUvals = 0x40,
  kInstSettingUnits = 0x80,
  kInstSettingAdc = 0x100,
  kInstSettingInterval = 0x200,  // read only
  kInstSettingAdcCal = 0x400,
  kInstSettingConfig = 0x800,
  kInstSettingWtOffset = 0x1000,
  kInstSettingP1Offset = 0x2000,
  kInstSettingAuto = 0x4000,
  kInstSettingCalPair = 0x8000,  // cal 0 and 1 as "-cal7" and "-calA"
  kInstSettingWtFactory = 0x20000,
  kInstSettingAdc15 = 0x40000,
  kInstSettingAdc30 = 0x80000,
  kInstSettingSample = 0x100000,
  kInstSettingCalList = 0x200000,  // the numbered calibration entries
  kInstSettingValuePair = 0x400000,  // fvals and uvals as "-p" and "-pv"
  kInstSettingUnitsText = 0x800000,
  kInstSettingLocation = 0x1000000,
  kInstSettingChai = 0x2000000,
  kInstSettingExt = 0x4000000,
  kInstSettingUserRecords = 0x8000000,
  kInstSettingEquations = 0x10000000,
  kInstSettingTadj = 0x20000000,
  kInstSettingHadjTau = 0x40000000,  // hadj and tau
  kInstSettingSys = 0x80000000,
};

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
