// The data loggers: Tl30, Tl3, nX7, QLG2, RelayBase and Tl3b. Each answers
// the settings its firmware has; a setting that came with a later firmware
// version is offered from that version on. All are kept in the information
// flash.
#include "instrument_profile.h"
#include "instrument_types.h"
#include "setting_builders.h"

namespace {

// A coordinate: cleared by an empty value.
SettingDefinition Coordinate(const char* option, const char* key, const char* initial, int since = 0) {
  return {option, key, SettingKind::Text, 16, true, 1, {""}, {initial}, since, true};
}

// Five values, one per sensor port.
constexpr size_t kPortValuesLength = 24;
// Five (slope, offset) pairs and their check value.
constexpr size_t kCalibrationLength = 48;
constexpr const char* kNoCalibration = "128 128 128 128 128 128 128 128 128 128 0";

// Loggers that carry a device ID keep their serial number where the
// factory wrote it, outside the information flash: an erase leaves it, and
// a host restoring their settings never writes it.
enum class SerialNumber { InInformationFlash, FactoryProgrammed };

std::vector<SettingDefinition> Identity(const char* name, const char* serialNumber,
                                        SerialNumber kept = SerialNumber::InInformationFlash) {
  const char* afterErase = kept == SerialNumber::FactoryProgrammed ? serialNumber : "";
  return {Word("-i", "name", 8, name), Word("-sn", "sn", 15, serialNumber, 0, afterErase)};
}

// Measurement interval (60 after an erase) and PADC rate.
std::vector<SettingDefinition> Measurement() {
  return {Number("-w", "wake", "900", 0, "60"), Number("-padc", "padc", "400")};
}

std::vector<SettingDefinition> Ports(const char* ports) {
  return {Text("-ports", "ports", kPortValuesLength, ports, 0, "0 0 0 0 0")};
}

// The radio's channel and sub-channel (hexadecimal) and its version.
std::vector<SettingDefinition> RadioParameters() {
  return {{"-rch", "rch", SettingKind::Text, 8, true, 1, {"0"}, {"3"}},
          {"-rsch", "rsch", SettingKind::Text, 8, true, 1, {"0"}, {"1F"}},
          {"-rver", "rver", SettingKind::Text, 8, true, 1, {"1A2B"}, {"1A2B"}}};
}

// The hardware trait, kept inverted: 255 nothing fitted, 254 a radio.
SettingDefinition Trait(const char* initial, int since = 0) {
  return {"-trait", "trait", SettingKind::Number, 3, true, 1, {"255"}, {initial}, since};
}

std::vector<SettingDefinition> Calibration(int since = 0) {
  return {Text("-adc30", "adc30", kCalibrationLength, "10 20 30 40 50 60 70 80 90 100 38", since, kNoCalibration),
          Text("-adc15", "adc15", kCalibrationLength, "11 21 31 41 51 61 71 81 91 101 48", since, kNoCalibration)};
}

// Device ID, report mode, depths, site and time zone.
std::vector<SettingDefinition> Extended(int since = 0) {
  return {Word("-devid", "devid", 8, "ST01", since), Number("-report", "report", "1", since),
          Text("-depth", "depth", kPortValuesLength, "10 20 30 255 255", since, "255 255 255 255 255"),
          Text("-site", "site", 25, "North field", since), Number("-tz", "tz", "-32", since)};
}

std::vector<SettingDefinition> Location(int since = 0) {
  return {Coordinate("-lat", "lat", "-33.50000", since), Coordinate("-long", "long", "+151.25000", since)};
}

// The cellular modem's connection: access point, its user and password, the
// authentication key, the remote host and port.
std::vector<SettingDefinition> Cellular() {
  return {Text("-apn", "apn", 35, "internet.example", 118),
          Word("-user", "user", 35, "fielduser", 118),
          Word("-passwd", "passwd", 35, "s3cret-pass", 118),
          Word("-authkey", "authkey", 32, "0123456789abcdef0123456789abcdef", 118),
          Word("-host", "host", 63, "data.example.net", 119),
          Number("-ipport", "ipport", "4001", 118)};
}

// A Tl30 with a radio (the simulator's `cellular` adds a cellular modem).
const InstrumentProfile& Tl30Profile() {
  static const InstrumentProfile profile{
      .type = kTypeTL30,
      .settings = Join({Identity("NODE30", "TL30-01234", SerialNumber::FactoryProgrammed), Measurement(), Ports("1 2 3 0 0"), RadioParameters(),
            {Number("-r", "rmode", "2"), Trait("254", 108)},
            Calibration(114),
            {Number("-data", "data", "5", 114), Word("-build", "build", 16, "B2051", 114)},
            Cellular(), Extended(200), Location(202)}),
      .dateTimeClock = true};
  return profile;
}

// A Tl3: name, radio mode, measurement interval, PADC rate and serial number.
// With old firmware (the simulator's `oldFirmware`) it is read through
// "show" and "hertz".
const InstrumentProfile& Tl3Profile() {
  static const InstrumentProfile profile{
      .type = kTypeTL3,
      .settings = Join({{Word("-i", "name", 8, "LOGGER3"), Number("-r", "rmode", "1")},
            Measurement(),
            {Word("-sn", "sn", 15, "TL3-00815")}}),
      .dateTimeClock = true};
  return profile;
}

const InstrumentProfile& Nx7Profile() {
  static const InstrumentProfile profile{
      .type = kTypeNX7,
      .settings = Join({Identity("NX7A", "NX7-00031", SerialNumber::FactoryProgrammed), Measurement(), Ports("1 1 0 0 0"), RadioParameters(),
            // An nX7 always runs radio mode 16.
            {Number("-r", "rmode", "16", 0, "16"), Trait("254")}, Calibration(), {Number("-data", "data", "3")}, Extended(),
            Location()}),
      .dateTimeClock = true};
  return profile;
}

const InstrumentProfile& QlgProfile() {
  static const InstrumentProfile profile{
      .type = kTypeQLG,
      .settings = Join({Identity("QLG2A", "QLG-00977", SerialNumber::FactoryProgrammed), Measurement(), Ports("2 2 2 0 0"),
            {Number("-r", "rmode", "0"), Trait("255")}, Calibration(), {Number("-data", "data", "1")}, Extended(),
            Location()}),
      .dateTimeClock = true};
  return profile;
}

const InstrumentProfile& RelayBaseProfile() {
  static const InstrumentProfile profile{
      .type = kTypeRB,
      .settings = Join({Identity("RB01", "RB-00120"), RadioParameters(), {Number("-data", "data", "0", 109)}}),};
  return profile;
}

const InstrumentProfile& Tl3bProfile() {
  static const InstrumentProfile profile{
      .type = kTypeTL3B,
      .settings = Join({Identity("TL3B01", "T3B-00250"), Measurement(), Ports("1 0 0 0 0"),
            {Word("-build", "build", 16, "B204", 204)}}),
      .dateTimeClock = true};
  return profile;
}

}  // namespace

const InstrumentProfile* FindLoggerProfile(int type) {
  switch (type) {
    case kTypeTL30: return &Tl30Profile();
    case kTypeNX7: return &Nx7Profile();
    case kTypeQLG: return &QlgProfile();
    case kTypeRB: return &RelayBaseProfile();
    case kTypeTL3B: return &Tl3bProfile();
    case kTypeTL3: return &Tl3Profile();
    default: return nullptr;
  }
}
