/*
 * Holds the command table and the per-kind masks behind the lookups that capture, writing and
 * reading of instrument settings share. A caller takes a mask for an instrument type, turns its
 * bits into commands with FindSettingCommand, and reaches the record through each part's field
 * function. A settings file's key goes the other way, through FindSettingPartByKey to the same
 * fields. The tables are constant, so the returned pointers stay valid and the lookups can be made
 * in any order.
 */
#include "instrument_settings_table.h"

#include <cstring>

#include "instrument_types.h"

namespace {

// The width comes from the array itself, less one for the terminator: name[8 + 1] gives 8.
// Resizing a record field therefore needs no change here. The result points into the record and is
// good only as long as the record lives.
template <size_t N>
SettingField text(char (&field)[N]) {
  return {field, N - 1, nullptr};
}
// The null text pointer is what marks the field as a number, so the width of 0 means nothing here.
SettingField number(int32_t& field) { return {nullptr, 0, &field}; }

using R = InstrumentSettingsRecord;

// A row with one part leaves the second zeroed, and its null `read` and `key` make the walkers
// skip it. The message's "%s" or "%ld" has to agree with text() or number() in the same part. Two
// rows may share a field or a command: "get -units" fills the number `units` under one bit and the
// text `unitsText` under another, so a kind's mask decides how the reply is kept.
const SettingCommand kCommands[] = {
    {kInstSettingName,
     {{"get -i", "set -i", "SetInstInfo set name to \"%s\" (%d ms)", "name", [](R& r) { return text(r.name); }}}},
    {kInstSettingSerialNumber,
     {{"get -sn", "set -sn", "SetInstInfo set device serial number to \"%s\" (%d ms)",
       "sn", [](R& r) { return text(r.sn); }}}},
    {kInstSettingLanguage,
     {{"get -lang", "set -lang", "SetInstInfo set device language to \"%ld\" (%d ms)",
       "lang", [](R& r) { return number(r.lang); }}}},
    {kInstSettingContrast,
     {{"get -contr", "set -contr", "SetInstInfo set device contrast to \"%ld\" (%d ms)",
       "contr", [](R& r) { return number(r.contr); }}}},
    {kInstSettingFvals,
     {{"get -fvals", "set -fvals", "SetInstInfo set fvals to \"%s\" (%d ms)", "fvals", [](R& r) { return text(r.fvals); }}}},
    {kInstSettingUvals,
     {{"get -uvals", "set -uvals", "SetInstInfo set uvals/pvuser to \"%s\" (%d ms)",
       "uvals", [](R& r) { return text(r.uvals); }}}},
    {kInstSettingUnits,
     {{"get -units", "set -units", "SetInstInfo set device units to \"%ld\" (%d ms)",
       "units", [](R& r) { return number(r.units); }}}},
    {kInstSettingAdc,
     {{"get -adc", "set -adc", "SetInstInfo set adc to \"%s\" (%d ms)", "adc", [](R& r) { return text(r.adc); }}}},
    {kInstSettingInterval, {{"get -int", nullptr, nullptr, "int", [](R& r) { return number(r.interval); }}}},
    {kInstSettingAdcCal,
     {{"get -adccal", "set -adccal", "SetInstInfo set adccal to \"%s\" (%d ms)",
       "adccal", [](R& r) { return text(r.adccal); }}}},
    {kInstSettingConfig,
     {{"get -config", "set -config", "SetInstInfo set config to \"%s\" (%d ms)",
       "config", [](R& r) { return text(r.config); }}}},
    {kInstSettingWtOffset,
     {{"get -wtoffset", "set -wtoffset", "SetInstInfo set wtoffset to \"%s\" (%d ms)",
       "wtoffset", [](R& r) { return text(r.wtoffset); }}}},
    {kInstSettingP1Offset,
     {{"get -p1offset", "set -p1offset", "SetInstInfo set p1offset to \"%s\" (%d ms)",
       "p1offset", [](R& r) { return text(r.p1offset); }}}},
    {kInstSettingAuto,
     {{"get -auto", "set -auto", "SetInstInfo set autosec to \"%s\" (%d ms)",
       "auto", [](R& r) { return text(r.autoText); }}}},
    {kInstSettingCalPair,
     {{"get -cal7", "set -cal7", "SetInstInfo set cal7 to \"%s\" (%d ms)", "cal01", [](R& r) { return text(r.cal[0]); }},
      {"get -calA", "set -calA", "SetInstInfo set calA to \"%s\" (%d ms)", "cal02", [](R& r) { return text(r.cal[1]); }}}},
    {kInstSettingWtFactory,
     {{"get -wtfactory", "set -wtfactory", "SetInstInfo set wtfactory to \"%s\" (%d ms)",
       "wtfactory", [](R& r) { return text(r.wtfactory); }}}},
    {kInstSettingAdc15,
     {{"get -adc15", "set -adc15", "SetInstInfo set adc15 to \"%s\" (%d ms)", "adc15", [](R& r) { return text(r.adc15); }}}},
    {kInstSettingAdc30,
     {{"get -adc30", "set -adc30", "SetInstInfo set adc30 to \"%s\" (%d ms)", "adc30", [](R& r) { return text(r.adc30); }}}},
    {kInstSettingSample,
     {{"get -sample", "set -sample", "SetInstInfo set sample to \"%s\" (%d ms)",
       "sample", [](R& r) { return text(r.sample); }}}},
    {kInstSettingValuePair,
     {{"get -p", "set -p", "SetInstInfo set -p to \"%s\" (%d ms)", "fvals", [](R& r) { return text(r.fvals); }},
      {"get -pv", "set -pv", "SetInstInfo set -pv to \"%s\" (%d ms)", "uvals", [](R& r) { return text(r.uvals); }}}},
    {kInstSettingUnitsText,
     {{"get -units", "set -units", "SetInstInfo set hrUnits to \"%s\" (%d ms)",
       "HRUnits", [](R& r) { return text(r.unitsText); }}}},
    {kInstSettingLocation,
     {{"get -loc", "set -loc", "SetInstInfo set location to \"%s\" (%d ms)",
       "location", [](R& r) { return text(r.location); }}}},
    {kInstSettingChai,
     {{"get -x", "set -x", "SetInstInfo set chai to \"%s\" (%d ms)", "chai", [](R& r) { return text(r.chai); }}}},
    {kInstSettingExt,
     {{"get -ext", "set -ext", "SetInstInfo set ext to \"%s\" (%d ms)", "extCal", [](R& r) { return text(r.ext); }}}},
    {kInstSettingTadj,
     {{"get -tadj", "set -tadj", "SetInstInfo set tadj to \"%s\" (%d ms)", "tadj", [](R& r) { return text(r.tadj); }}}},
    // Read hadj, then tau; written tau first.
    {kInstSettingHadjTau,
     {{"get -hadj", "set -hadj", "SetInstInfo set hadj to \"%s\" (%d ms)", "hadj", [](R& r) { return text(r.hadj); }},
      {"get -tau", "set -tau", "SetInstInfo set tau to \"%ld\" (%d ms)", "tau", [](R& r) { return number(r.tau); }}},
     true},
    {kInstSettingSys,
     {{"get -sys", "set -sys", "SetInstInfo set sys to \"%s\" (%d ms)", "sys", [](R& r) { return text(r.sys); }}}},
};

// The HG9 keeps its user values under "-pvuser".
const SettingCommand kHg9Uvals = {
    kInstSettingUvals,
    {{"get -pvuser", "set -pvuser", "SetInstInfo set uvals/pvuser to \"%s\" (%d ms)",
      "uvals", [](R& r) { return text(r.uvals); }}}};

// What each kind keeps: the settings its capture reads, those it reads from
// a firmware version on, and those a settings file of an earlier build
// (without the record of what was captured) restores.
struct KindSettings {
  // Searched from the top by findKind, so a second row for the same type would never be reached.
  int type;
  // Made of the kInstSetting bits. For example 0x00AC0013 is the units text (0x800000),
  // calibration list (0x200000), adc30 (0x80000), adc15 (0x40000), contrast (0x10), serial number
  // (0x2) and name (0x1).
  uint32_t capture;
  uint32_t later;  // also captured from `laterVersion` on
  uint32_t laterVersion;
  // Not derived from `capture`, and it may differ both ways: for the HG9 it adds hadj and tau
  // (0x40000000) and the user values (0x40) but leaves out the serial number (0x2).
  uint32_t earlierFile;
};

// A type without a row gets 0 from the three mask functions. Rows with no later settings have 0 in
// both `later` and `laterVersion`; the version test then passes for any firmware but adds no bits.
constexpr KindSettings kKinds[] = {
    {kTypeHR, 0x00AC0013, 0, 0, 0x00AC0013},
    {kTypeHCD, 0x00000003, 0, 0, 0x00000003},
    {kTypeHMINI, 0x4000007A, 0, 0, 0x0000007A},
    {kTypePW, 0x000000B2, 0, 0, 0x00000092},
    {kTypeTQ, 0x00100192, 0, 0, 0x00100192},
    {kTypeHSRB, 0x80027402, 0, 0, 0x00000402},
    {kTypeH8C, 0x00000C00, 0, 0, 0x00000C00},
    // From 2.00 on the PW70 also keeps a serial number, contrast and config.
    {kTypePW70, 0x07000400, 0x00000812, 200, 0x07000400},
    {kTypeHVS, 0x28400802, 0, 0, 0x28400802},
    {kTypeDPX7, 0x00000802, 0, 0, 0x00000802},
    {kTypePTR, 0x00000802, 0, 0, 0x00000802},
    {kTypePLOTNODE, 0x00008002, 0, 0, 0x00008002},
    // From 2.05 on the HG9 also keeps its user values.
    {kTypeHG9, 0x38000802, 0x00000040, 205, 0x78000840},
};

const KindSettings* findKind(int type) {
  for (const KindSettings& kind : kKinds) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

}  // namespace

// The bound is inclusive: an HG9 at 204 gives 0x38000802, at 205 it gives 0x38000842 with the user
// values added.
uint32_t InstrumentCaptureMask(int type, uint32_t version) {
  const KindSettings* kind = findKind(type);
  if (!kind) return 0;
  return version >= kind->laterVersion ? kind->capture | kind->later : kind->capture;
}

// Takes in the later settings whatever the firmware, so a PW70 gives 0x07000C12 even if the one
// connected is older than 2.00. It need not cover EarlierFileMask, which for the HG9 has the hadj
// and tau bit besides.
uint32_t InstrumentKindMask(int type) {
  const KindSettings* kind = findKind(type);
  return kind ? kind->capture | kind->later : 0;
}

uint32_t EarlierFileMask(int type) {
  const KindSettings* kind = findKind(type);
  return kind ? kind->earlierFile : 0;
}

// "fvals" and "uvals" each stand in two rows, and the first match wins. That is harmless for
// finding the field, as both rows lead to the same one, but the commands in the part may not be
// those of the instrument at hand; take these from FindSettingCommand. The match is case-sensitive
// ("HRUnits"), and `key` must not be null.
const SettingPart* FindSettingPartByKey(const char* key) {
  for (const SettingCommand& command : kCommands) {
    for (const SettingPart& part : command.parts) {
      // The unused second part of a row has a null key, which strcmp must not be given.
      if (part.key && std::strcmp(part.key, key) == 0) return &part;
    }
  }
  return nullptr;
}

// `bit` must be a single bit, since rows are compared for equality and a mask of several finds
// nothing.
const SettingCommand* FindSettingCommand(uint32_t bit, int type) {
  // Has to come before the table walk, which would otherwise return the general row with "-uvals"
  // for the HG9.
  if (bit == kInstSettingUvals && type == kTypeHG9) return &kHg9Uvals;
  // Only the PLOTNODE keeps its two calibrations under "-cal7" and "-calA".
  if (bit == kInstSettingCalPair && type != kTypePLOTNODE) return nullptr;
  for (const SettingCommand& command : kCommands) {
    if (command.bit == bit) return &command;
  }
  // Reached for bits such as the calibration list, user records and equations, which stand in the
  // kinds' masks but have no row; ForEachSettingPart passes over them.
  return nullptr;
}
