// The hygrometer kinds: Hygra 9, Hygra Mini, Hygra VS, Hygra Sorb, Hygra
// Classic and Hygra Prep. Every setting and record is kept in the
// information flash.
//
// Record lists are stored sorted by name the way a host sorts them before
// writing them back (letter case ignored; in an equation's name '_' counts
// as a blank and '`' as a comma), so that writing back a list that was read
// reproduces it entry for entry.
#include <initializer_list>

#include "instrument_profile.h"
#include "instrument_types.h"
#include "setting_builders.h"
#include "sim_base64.h"

namespace {

// A record's text is at most 100 characters.
constexpr size_t kRecordLength = 100;
constexpr size_t kUserRecords = 25;
constexpr size_t kEquationRecords = 100;

// User records from their tab-separated lines: number, date, operator,
// name, and the record's parameters.
SettingDefinition UserRecords(std::initializer_list<const char*> lines) {
  std::vector<std::string> records;
  for (const char* line : lines) records.push_back(EncodeBase64(line));
  return Records("-user", "user", kRecordLength, kUserRecords, records, RecordForm::Base64);
}

// Hygra 9: takes commands only after a login; its clock counts seconds.
// "set -sensor 0" selects the built-in sensor. "-pvuser" came with firmware
// 2.05.
const InstrumentProfile& Hygra9Profile() {
  static const InstrumentProfile profile{
      .type = kTypeHG9,
      .settings = {Word("-sn", "sn", 15, "HG9-20311"),
                   Word("-i", "name", 8, "GREEN3"),
                   Number("-sensor", "sensor", "0"),
                   Text("-config", "config", 64, "T1 RH1 60 2", 0, "T1 RH1 60 0"),
                   Text("-tadj", "tadj", 128, "-0.08", 0, "0"),
                   Text("-hadj", "hadj", 128, "1.2 -0.4", 0, "0 0"),
                   Number("-tau", "tau", "45", 0, "30"),
                   Text("-pvuser", "pvuser", 128, "2.34 1.17 0.58", 205, "0 0 0"),
                   UserRecords({"1\t2026-01-15\tLB\tBasil\t22.5 65",
                                "2\t2026-02-03\tLB\tlettuce\t18.0 70",
                                "3\t2026-02-19\tMK\tMint\t20.0 60"}),
                   Records("-eqn", "eqn", kRecordLength, kEquationRecords,
                           {"Abs_hum`gm3 216.7*E/(T+273.15)", "Dew_point 243.04*L/(17.625-L)", "DewF 1.8*DP+32",
                            "heat_index -8.78+1.61*T+2.34*RH", "Humidex T+0.5555*(E-10)", "Mix`ratio 622*E/(P-E)",
                            "MixR 0.622*E/(P-E)"},
                           RecordForm::Plain)},
      .needsLogin = true,
      .secondsClock = true,
      .defaultVersion = "2.05"};
  return profile;
}

// Hygra Mini: takes commands only after a login, which it confirms with the
// code.
const InstrumentProfile& HygraMiniProfile() {
  static const InstrumentProfile profile{
      .type = kTypeHMINI,
      .settings = {Word("-sn", "sn", 15, "HMI-00912"),
                   Number("-lang", "lang", "2"),
                   Number("-contr", "contr", "6", 0, "5"),
                   Text("-fvals", "fvals", 128, "0.12 0.25 0.37", 0, "0 0 0"),
                   Text("-uvals", "uvals", 128, "1.01 0.99 1.00", 0, "1 1 1"),
                   Text("-hadj", "hadj", 128, "0.8 -1.1", 0, "0 0"),
                   Number("-tau", "tau", "20", 0, "30")},
      .needsLogin = true,
      .loginAnswersCode = true,
      .defaultVersion = "1.20"};
  return profile;
}

// Hygra VS: configuration, temperature adjustment, the step pair "-p"/"-pv"
// and the user records; its clock counts seconds.
const InstrumentProfile& HygraVsProfile() {
  static const InstrumentProfile profile{
      .type = kTypeHVS,
      .settings = {Text("-config", "config", 64, "RH 25.0 3 600 1", 0, "RH 25.0 1 300 0"),
                   Word("-sn", "sn", 15, "HVS-00388"),
                   Text("-tadj", "tadj", 128, "0.12 -0.05", 0, "0 0"),
                   Text("-p", "p", 128, "10 20 30 40 50 60 70 80 90", 0, "10 90"),
                   Text("-pv", "pv", 128, "0.05 0.10 0.15 0.20 0.25 0.30 0.35 0.40 0.45", 0, "0 0"),
                   UserRecords({"1\t2026-03-02\tKM\tAlder\t25.0 0.90 300",
                                "2\t2026-04-11\tJS\tbirch\t25.0 0.85 600",
                                "3\t2026-05-20\tKM\tCedar\t30.0 0.75 900"})},
      .secondsClock = true,
      .defaultVersion = "1.12"};
  return profile;
}

// Hygra Sorb: balance offsets and factory weight, pressure offset, system
// and automatic-run settings; its clock counts seconds.
const InstrumentProfile& HygraSorbProfile() {
  static const InstrumentProfile profile{
      .type = kTypeHSRB,
      .settings = {Word("-sn", "sn", 15, "HSRB-00264"),
                   Text("-adccal", "adccal", 63, "1.0021 -0.0034", 0, "1 0"),
                   Text("-wtoffset", "wtoffset", 63, "0.0132", 0, "0"),
                   Text("-wtfactory", "wtfactory", 63, "1.00412", 0, "1"),
                   Text("-p1offset", "p1offset", 63, "-0.21", 0, "0"),
                   Text("-sys", "sys", 128, "25.0 6 0.5 1", 0, "25.0 4 1.0 0"),
                   Text("-auto", "auto", 63, "3600 1", 0, "0 0")},
      .secondsClock = true,
      .defaultVersion = "1.05"};
  return profile;
}

// Hygra Classic: ADC calibration and configuration.
const InstrumentProfile& HygraClassicProfile() {
  static const InstrumentProfile profile{
      .type = kTypeH8C,
      .settings = {Text("-adccal", "adccal", 63, "0.9994 0.0021 1.0008 -0.0017", 0, "1 0 1 0"),
                   Text("-config", "config", 64, "C 2 600 1", 0, "C 1 60 0")},
      .defaultVersion = "3.52"};
  return profile;
}

// Hygra Prep: configuration and serial number.
const InstrumentProfile& HygraPrepProfile() {
  static const InstrumentProfile profile{
      .type = kTypePTR,
      .settings = {Text("-config", "config", 64, "P 4 120 1", 0, "P 1 60 0"), Word("-sn", "sn", 15, "PTR-00519")},
      .defaultVersion = "1.01"};
  return profile;
}

}  // namespace

const InstrumentProfile* FindHygraProfile(int type) {
  switch (type) {
    case kTypeHG9: return &Hygra9Profile();
    case kTypeHMINI: return &HygraMiniProfile();
    case kTypeHVS: return &HygraVsProfile();
    case kTypeHSRB: return &HygraSorbProfile();
    case kTypeH8C: return &HygraClassicProfile();
    case kTypePTR: return &HygraPrepProfile();
    default: return nullptr;
  }
}
