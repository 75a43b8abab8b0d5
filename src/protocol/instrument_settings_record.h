// The settings of an instrument that are saved before an update and
// restored after it. Every text holds at most the width named in its
// declaration and a terminator.
#pragma once

#include <cstdint>

constexpr int kCalibrationTextCount = 20;

struct InstrumentSettingsRecord {
  uint32_t mask;  // bit b set: the setting of bit b holds a value
  int8_t type;    // instrument type
  char sn[15 + 1];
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
