// The settings of an instrument that are saved before an update and
// restored after it. Every text holds at most the width named in its
// declaration and a terminator.
#pragma once

#include <cstdint>

#include "device_settings_record.h"

constexpr int kCalibrationTextCount = 20;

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


struct InstrumentSettingsRecord {
  uint32_t mask;  // bit b set: the setting of bit b holds a value
  int8_t type;    // instrument type
  char sn[kSerialNumberMaxLength + 1];
  char name[8 + 1];
  char location[128 + 1];
  char build[16 + 1];  // written to the settings file, never filled
  int32_t lang;
  int32_t contr;
  int32_t units;
  int32_t interval;  // "int"
  char config[64 + 1];
  char autoText[63 + 1];  // "auto"
  char calprefs[128 + 1];  // written to the settings file, never filled
  char unitsText[128 + 1];
  char sample[128 + 1];
  char chai[16 + 1];
  char fvals[128 + 1];
  char uvals[128 + 1];
  char adc[16 + 1];
  char adccal[63 + 1];
  char wtoffset[63 + 1];
  char wtfactory[63 + 1];
  char p1offset[63 + 1];
  char sys[128 + 1];
  char adc15[128 + 1];
  char adc30[128 + 1];
  char ext[16 + 1];
  char tadj[128 + 1];
  char hadj[128 + 1];
  int32_t tau;
  char cal[kCalibrationTextCount][128 + 1];
};
