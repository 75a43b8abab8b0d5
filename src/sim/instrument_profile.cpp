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

// Tl3 logger: name, radio mode, wake interval and serial number.
const InstrumentProfile& Tl3Profile() {
  static const InstrumentProfile profile{
      kTypeTL3,
      {
          {"-i", "name", SettingKind::Text, 8, true, 1, {""}, {"LOGGER3"}},
          {"-r", "rmode", SettingKind::Number, 11, true, 1, {"0"}, {"1"}},
          {"-w", "wake", SettingKind::Number, 11, true, 1, {"60"}, {"900"}},
          {"-sn", "sn", SettingKind::Text, 15, true, 1, {""}, {"TL3-00815"}},
      }};
  return profile;
}

// Tl30 logger: identity, site and interval, its hardware trait (kept
// inverted: 254 is a radio fitted) and its radio's channel, sub-channel
// (hexadecimal) and version.
const InstrumentProfile& Tl30Profile() {
  static const InstrumentProfile profile{
      kTypeTL30,
      {
          {"-i", "name", SettingKind::Text, 8, true, 1, {""}, {"NODE30"}},
          {"-sn", "sn", SettingKind::Text, 15, true, 1, {""}, {"TL30-01234"}},
          {"-site", "site", SettingKind::Text, 25, false, 1, {""}, {"North field"}},
          {"-w", "wake", SettingKind::Number, 11, true, 1, {"60"}, {"900"}},
          {"-tz", "tz", SettingKind::Number, 11, true, 1, {"0"}, {"-32"}},
          {"-trait", "trait", SettingKind::Number, 3, true, 1, {"255"}, {"254"}},
          {"-rch", "rch", SettingKind::Text, 8, true, 1, {"0"}, {"3"}},
          {"-rsch", "rsch", SettingKind::Text, 8, true, 1, {"0"}, {"1F"}},
          {"-rver", "rver", SettingKind::Text, 8, true, 1, {"1A2B"}, {"1A2B"}},
      }};
  return profile;
}

}  // namespace

const InstrumentProfile* FindProfile(int type) {
  switch (type) {
    case kTypeHR: return &HandReadProfile();
    case kTypeTL3: return &Tl3Profile();
    case kTypeTL30: return &Tl30Profile();
    case kTypeHG9: return &Hygra9Profile();
    case kTypeHMINI: return &HygraMiniProfile();
    case kTypeHCD: return &CommDeviceProfile();
    case kTypeHUMOXE: return &DigitalSensorProfile();
    default: return nullptr;
  }
}
