#include "instrument_profile.h"

#include "instrument_types.h"
#include "setting_builders.h"

namespace {

// HandRead: name, serial number, display contrast, units, the two ADC
// calibrations and a list of up to 20 calibration entries ("get -cal 0",
// "get -cal 1", ...; past the last entry stored the answer is "ERROR"); all
// kept in the information flash. Its clock counts seconds.
const InstrumentProfile& HandReadProfile() {
  static const InstrumentProfile profile{
      .type = kTypeHR,
      .settings = {Word("-sn", "sn", 15, "HR1-04417"),
                   Number("-contr", "contr", "7", 0, "5"),
                   Text("-units", "units", 128, "kPa", 0, "mV"),
                   Word("-i", "name", 8, "FIELD07"),
                   Text("-adc15", "adc15", 128, "1023 512 7", 0, "0 0 0"),
                   Text("-adc30", "adc30", 128, "2047 1024 9", 0, "0 0 0"),
                   TextList("-cal", "cal", 128, 20, {"0 0.9812 0.0021", "1 1.0034 -0.0102", "2 0.9977 0.0005"})},
      .secondsClock = true};
  return profile;
}

// The comm device (HCD): an instrument of its own, with a name and a serial
// number, and an SDI-12 bus.
const InstrumentProfile& CommDeviceProfile() {
  static const InstrumentProfile profile{
      .type = kTypeHCD,
      .settings = {Word("-sn", "sn", 15, "HCD-01184"), Word("-i", "name", 8, "BUS12")},
      .sdi12Bus = true};
  return profile;
}

// A digital sensor reached through its comm device: the comm device
// presents the sensor's firmware to "get -ver" and passes SDI-12 commands
// to the sensor, which keeps its settings itself.
const InstrumentProfile& DigitalSensorProfile() {
  static const InstrumentProfile profile{.type = kTypeHUMOXE, .settings = {}, .sdi12Bus = true};
  return profile;
}

}  // namespace

const InstrumentProfile* FindProfile(int type) {
  switch (type) {
    case kTypeHR: return &HandReadProfile();
    case kTypeHCD: return &CommDeviceProfile();
    case kTypeHUMOXE: return &DigitalSensorProfile();
    default: break;
  }
  if (const InstrumentProfile* hygra = FindHygraProfile(type)) return hygra;
  if (const InstrumentProfile* meter = FindMeterProfile(type)) return meter;
  return FindLoggerProfile(type);
}
