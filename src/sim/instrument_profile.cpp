#include "instrument_profile.h"

#include "instrument_types.h"

namespace {

// HandRead: name, serial number, display contrast, units, the two ADC
// calibrations and a list of 20 calibration entries; all kept in the
// information flash.
const InstrumentProfile& HandReadProfile() {
  static const InstrumentProfile profile{
      kTypeHR,
      {
          {"-sn", "sn", SettingKind::Text, 15, true, 1, {""}, {"HR1-04417"}},
          {"-contr", "contr", SettingKind::Number, 11, true, 1, {"5"}, {"7"}},
          {"-units", "units", SettingKind::Text, 128, false, 1, {"mV"}, {"kPa"}},
          {"-i", "name", SettingKind::Text, 8, true, 1, {""}, {"FIELD07"}},
          {"-adc15", "adc15", SettingKind::Text, 128, false, 1, {"0 0 0"}, {"1023 512 7"}},
          {"-adc30", "adc30", SettingKind::Text, 128, false, 1, {"0 0 0"}, {"2047 1024 9"}},
          {"-cal", "cal", SettingKind::TextList, 128, false, 20, {},
           {"0 0.9812 0.0021", "1 1.0034 -0.0102", "2 0.9977 0.0005"}},
      },
      ClockForm::Seconds};
  return profile;
}

}  // namespace

const InstrumentProfile* FindProfile(int type) {
  if (type == kTypeHR) return &HandReadProfile();
  return FindLoggerProfile(type);
}
