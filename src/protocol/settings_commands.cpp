/*
 * Translates one setting bit and an instrument type into the commands that read and write the
 * setting, and into the record field that holds its value. The session's read and write methods
 * look up an entry here, call its field function on their own record, and then send the command
 * text. The entries are constant and hold no record or session, so a returned pointer stays valid
 * for the whole run and can serve any record. Instrument differences are settled in the lookup,
 * before the common table is searched.
 */
#include "settings_commands.h"

#include <iterator>

#include "instrument_types.h"

namespace {

// The array length is deduced from the field itself, and the width leaves room for the terminator:
// a char[33] gives 32. A plain pointer doesn't compile here, so a width can't be taken from the
// wrong size.
template <size_t N>
SettingField text(char (&field)[N]) {
  return {field, N - 1, nullptr};
}
// The null text pointer is what tells callers that the field is a number; they test it before
// using either pointer.
SettingField number(int32_t& field) { return {nullptr, 0, &field}; }

using R = InstrumentSettingsRecord;

// A row with one part leaves the second zeroed, and its null read and write are how callers
// recognise a single field. The message is used as a format string, so a text() field needs "%s"
// and a number() field "%ld", followed by "%d" for the time. A null write, as for the interval,
// makes the write step return 0 without sending anything. Some rows share fields: the value pair
// fills the same fvals and uvals as their single rows, and the calibration pair uses the first two
// entries of the calibration list, so the later read overwrites the earlier.
const SettingCommand kCommands[] = {
    {kInstSettingName,
     {{"get -i", "set -i", "SetInstInfo set name to \"%s\" (%d ms)", [](R& r) { return text(r.name); }}}},
    {kInstSettingSerialNumber,
     {{"get -sn", "set -sn", "SetInstInfo set device serial number to \"%s\" (%d ms)",
       [](R& r) { return text(r.sn); }}}},
    {kInstSettingLanguage,
     {{"get -lang", "set -lang", "SetInstInfo set device language to \"%ld\" (%d ms)",
       [](R& r) { return number(r.lang); }}}},
    {kInstSettingContrast,
     {{"get -contr", "set -contr", "SetInstInfo set device contrast to \"%ld\" (%d ms)",
       [](R& r) { return number(r.contr); }}}},
    {kInstSettingFvals,
     {{"get -fvals", "set -fvals", "SetInstInfo set fvals to \"%s\" (%d ms)", [](R& r) { return text(r.fvals); }}}},
    {kInstSettingUvals,
     {{"get -uvals", "set -uvals", "SetInstInfo set uvals/pvuser to \"%s\" (%d ms)",
       [](R& r) { return text(r.uvals); }}}},
    {kInstSettingUnits,
     {{"get -units", "set -units", "SetInstInfo set device units to \"%ld\" (%d ms)",
       [](R& r) { return number(r.units); }}}},
    {kInstSettingAdc,
     {{"get -adc", "set -adc", "SetInstInfo set adc to \"%s\" (%d ms)", [](R& r) { return text(r.adc); }}}},
    {kInstSettingInterval, {{"get -int", nullptr, nullptr, [](R& r) { return number(r.interval); }}}},
    {kInstSettingAdcCal,
     {{"get -adccal", "set -adccal", "SetInstInfo set adccal to \"%s\" (%d ms)",
       [](R& r) { return text(r.adccal); }}}},
    {kInstSettingConfig,
     {{"get -config", "set -config", "SetInstInfo set config to \"%s\" (%d ms)",
       [](R& r) { return text(r.config); }}}},
    {kInstSettingWtOffset,
     {{"get -wtoffset", "set -wtoffset", "SetInstInfo set wtoffset to \"%s\" (%d ms)",
       [](R& r) { return text(r.wtoffset); }}}},
    {kInstSettingP1Offset,
     {{"get -p1offset", "set -p1offset", "SetInstInfo set p1offset to \"%s\" (%d ms)",
       [](R& r) { return text(r.p1offset); }}}},
    {kInstSettingAuto,
     {{"get -auto", "set -auto", "SetInstInfo set autosec to \"%s\" (%d ms)",
       [](R& r) { return text(r.autoText); }}}},
    {kInstSettingCalPair,
     {{"get -cal7", "set -cal7", "SetInstInfo set cal7 to \"%s\" (%d ms)", [](R& r) { return text(r.cal[0]); }},
      {"get -calA", "set -calA", "SetInstInfo set calA to \"%s\" (%d ms)", [](R& r) { return text(r.cal[1]); }}}},
    {kInstSettingWtFactory,
     {{"get -wtfactory", "set -wtfactory", "SetInstInfo set wtfactory to \"%s\" (%d ms)",
       [](R& r) { return text(r.wtfactory); }}}},
    {kInstSettingAdc15,
     {{"get -adc15", "set -adc15", "SetInstInfo set adc15 to \"%s\" (%d ms)", [](R& r) { return text(r.adc15); }}}},
    {kInstSettingAdc30,
     {{"get -adc30", "set -adc30", "SetInstInfo set adc30 to \"%s\" (%d ms)", [](R& r) { return text(r.adc30); }}}},
    {kInstSettingSample,
     {{"get -sample", "set -sample", "SetInstInfo set sample to \"%s\" (%d ms)",
       [](R& r) { return text(r.sample); }}}},
    {kInstSettingValuePair,
     {{"get -p", "set -p", "SetInstInfo set -p to \"%s\" (%d ms)", [](R& r) { return text(r.fvals); }},
      {"get -pv", "set -pv", "SetInstInfo set -pv to \"%s\" (%d ms)", [](R& r) { return text(r.uvals); }}}},
    {kInstSettingUnitsText,
     {{"get -units", "set -units", "SetInstInfo set hrUnits to \"%s\" (%d ms)",
       [](R& r) { return text(r.unitsText); }}}},
    {kInstSettingLocation,
     {{"get -loc", "set -loc", "SetInstInfo set location to \"%s\" (%d ms)",
       [](R& r) { return text(r.location); }}}},
    {kInstSettingChai,
     {{"get -x", "set -x", "SetInstInfo set chai to \"%s\" (%d ms)", [](R& r) { return text(r.chai); }}}},
    {kInstSettingExt,
     {{"get -ext", "set -ext", "SetInstInfo set ext to \"%s\" (%d ms)", [](R& r) { return text(r.ext); }}}},
    {kInstSettingTadj,
     {{"get -tadj", "set -tadj", "SetInstInfo set tadj to \"%s\" (%d ms)", [](R& r) { return text(r.tadj); }}}},
    // Read hadj, then tau; written tau first.
    {kInstSettingHadjTau,
     {{"get -hadj", "set -hadj", "SetInstInfo set hadj to \"%s\" (%d ms)", [](R& r) { return text(r.hadj); }},
      {"get -tau", "set -tau", "SetInstInfo set tau to \"%ld\" (%d ms)", [](R& r) { return number(r.tau); }}},
     true},
    {kInstSettingSys,
     {{"get -sys", "set -sys", "SetInstInfo set sys to \"%s\" (%d ms)", [](R& r) { return text(r.sys); }}}},
};

// The HG9 keeps its user values under "-pvuser".
const SettingCommand kHg9Uvals = {
    kInstSettingUvals,
    {{"get -pvuser", "set -pvuser", "SetInstInfo set uvals/pvuser to \"%s\" (%d ms)",
      [](R& r) { return text(r.uvals); }}}};

}  // namespace

const SettingCommand* FindSettingCommand(uint32_t bit, int type) {
  // Has to come before the search, because the table also has a row for this bit, with "-uvals",
  // which would be found for the HG9 too.
  if (bit == kInstSettingUvals && type == kTypeHG9) return &kHg9Uvals;
  // Only the PLOTNODE keeps its two calibrations under "-cal7" and "-calA".
  if (bit == kInstSettingCalPair && type != kTypePLOTNODE) return nullptr;
  // Bits are compared for equality, so the caller passes one bit at a time, not a mask. The first
  // match wins: a second row added for the same bit would never be reached.
  for (const SettingCommand& command : kCommands) {
    if (command.bit == bit) return &command;
  }
  // The session's read and write steps turn this into a result of 0, which is neither success nor
  // an error code.
  return nullptr;
}
