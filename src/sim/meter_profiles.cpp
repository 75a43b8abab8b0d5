// The meters and nodes: Lumen PW-70, Stoma Meter, Tharn Q9, DPX7 and the
// plot node. Every setting is kept in the information flash.
#include "instrument_profile.h"
#include "instrument_types.h"
#include "setting_builders.h"

namespace {

// Lumen PW-70: ADC calibration, location, the sensor's chai and external
// calibration; configuration, serial number and contrast came with firmware
// 2.00. Its clock counts seconds.
const InstrumentProfile& LumenPw70Profile() {
  static const InstrumentProfile profile{
      .type = kTypePW70,
      .settings = {Text("-adccal", "adccal", 63, "1.0021 -0.0034 0.9987 0.0012", 0, "1 0 1 0"),
                   Text("-loc", "location", 128, "Greenhouse 4, bench 2"),
                   Text("-x", "chai", 16, "0.52 1.04", 0, "0 0"),
                   Text("-ext", "ext", 16, "1.013 -0.2", 0, "1 0"),
                   Text("-config", "config", 64, "PAR 15 1", 200, "PAR 60 0"),
                   Word("-sn", "sn", 15, "PW70-00157", 200),
                   Number("-contr", "contr", "6", 200, "5")},
      .secondsClock = true,
      .defaultVersion = "2.00"};
  return profile;
}

// Stoma Meter: serial number, contrast, the four factor values and the units
// (a number).
const InstrumentProfile& StomaMeterProfile() {
  static const InstrumentProfile profile{
      .type = kTypePW,
      .settings = {Word("-sn", "sn", 15, "PW-01290"),
                   Number("-contr", "contr", "4", 0, "5"),
                   Text("-fvals", "fvals", 128, "0.95 1.02 0.99 1.01", 0, "1 1 1 1"),
                   Number("-units", "units", "1")},
      .defaultVersion = "1.10"};
  return profile;
}

// Tharn Q9: serial number, contrast, units (a number), ADC calibration and
// sampling.
const InstrumentProfile& TharnQ9Profile() {
  static const InstrumentProfile profile{
      .type = kTypeTQ,
      .settings = {Word("-sn", "sn", 15, "TQ9-00732"),
                   Number("-contr", "contr", "8", 0, "5"),
                   Number("-units", "units", "2"),
                   Text("-adc", "adc", 16, "512 1.0043", 0, "512 1"),
                   Text("-sample", "sample", 128, "30 5 1", 0, "60 1 0")},
      .defaultVersion = "1.20"};
  return profile;
}

const InstrumentProfile& Dpx7Profile() {
  static const InstrumentProfile profile{
      .type = kTypeDPX7,
      .settings = {Text("-config", "config", 64, "DP 10 3", 0, "DP 60 1"), Word("-sn", "sn", 15, "DPX-00044")},
      .defaultVersion = "1.03"};
  return profile;
}

// The plot node: serial number and eight calibrations, one per channel:
// "-cal1" to "-cal7" and "-calA". "-cal7" is channel 7's, whether it is read
// on its own or as the last of "-cal1" to "-cal7"; "-cal8" and beyond do not
// exist. Its clock counts seconds.
const InstrumentProfile& PlotNodeProfile() {
  static const InstrumentProfile profile{
      .type = kTypePLOTNODE,
      .settings = {Word("-sn", "sn", 15, "PN-00093"),
                   Text("-cal1", "cal1", 128, "1.0012 -0.031", 0, "1 0"),
                   Text("-cal2", "cal2", 128, "0.9987 0.012", 0, "1 0"),
                   Text("-cal3", "cal3", 128, "1.0040 -0.008", 0, "1 0"),
                   Text("-cal4", "cal4", 128, "0.9962 0.020", 0, "1 0"),
                   Text("-cal5", "cal5", 128, "1.0021 0.000", 0, "1 0"),
                   Text("-cal6", "cal6", 128, "0.9995 -0.015", 0, "1 0"),
                   Text("-cal7", "cal7", 128, "1.0108 -0.044", 0, "1 0"),
                   Text("-calA", "calA", 128, "0.9981 0.004 2", 0, "1 0 0")},
      .secondsClock = true,
      .defaultVersion = "1.04"};
  return profile;
}

}  // namespace

const InstrumentProfile* FindMeterProfile(int type) {
  switch (type) {
    case kTypePW70: return &LumenPw70Profile();
    case kTypePW: return &StomaMeterProfile();
    case kTypeTQ: return &TharnQ9Profile();
    case kTypeDPX7: return &Dpx7Profile();
    case kTypePLOTNODE: return &PlotNodeProfile();
    default: return nullptr;
  }
}
