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
      false,
      false,
      true};
  return profile;
}

// Hygra 9: a logger that takes commands only after a login; its clock counts
// seconds.
const InstrumentProfile& Hygra9Profile() {
  static const InstrumentProfile profile{
      kTypeHG9,
      {
          {"-sn", "sn", SettingKind::Text, 15, true, 1, {""}, {"HG9-20311"}},
          {"-i", "name", SettingKind::Text, 8, true, 1, {""}, {"GREEN3"}},
      },
      true,
      false,
      true};
  return profile;
}

// Hygra Mini: takes commands only after a login, which it confirms with the
// code.
const InstrumentProfile& HygraMiniProfile() {
  static const InstrumentProfile profile{
      kTypeHMINI,
      {
          {"-sn", "sn", SettingKind::Text, 15, true, 1, {""}, {"HMI-00912"}},
      },
      true,
      true};
  return profile;
}

// The comm device (HCD): an instrument of its own with an SDI-12 bus.
const InstrumentProfile& CommDeviceProfile() {
  static const InstrumentProfile profile{
      kTypeHCD,
      {
          {"-sn", "sn", SettingKind::Text, 15, true, 1, {""}, {"HCD-01184"}},
      },
      false,
      false,
      false,
      true};
  return profile;
}

// A digital sensor reached through its comm device: the comm device
// presents the sensor's firmware to "get -ver" and passes SDI-12 commands
// to the sensor, which keeps its settings itself.
const InstrumentProfile& DigitalSensorProfile() {
  static const InstrumentProfile profile{kTypeHUMOXE, {}, false, false, false, true};
  return profile;
}

}  // namespace

const InstrumentProfile* FindProfile(int type) {
  switch (type) {
    case kTypeHR: return &HandReadProfile();
    case kTypeHG9: return &Hygra9Profile();
    case kTypeHMINI: return &HygraMiniProfile();
    case kTypeHCD: return &CommDeviceProfile();
    case kTypeHUMOXE: return &DigitalSensorProfile();
    default: return FindLoggerProfile(type);
  }
}
