// Reading the settings of an instrument with one command per setting from
// the settings backup file into the session's instrument record and record
// sets. Each kind reads back only the settings it restores.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "orva_protocol.h"
#include "protocol_codes.h"
#include "record_sets.h"
#include "settings_file_shared.h"

namespace {

// Reads calibration keys "cal<first>", "cal<first+1>", ... into `cal` 0 up
// to `count`, stopping at the first one missing; the entries after the last
// one read are cleared so that the list is exactly the file's. Sets `bit`
// when at least one was read.
void readCalibrationList(const std::string& text, int firstNumber, int count, InstrumentSettingsRecord* s,
                         uint32_t bit, uint32_t* mask) {
  int read = 0;
  for (; read < count; ++read) {
    char key[8];
    std::snprintf(key, sizeof key, "cal%02d", firstNumber + read);
    if (!ReadTextValue(text, key, s->cal[read], sizeof s->cal[read] - 1)) break;
  }
  for (int i = read; i < count; ++i) s->cal[i][0] = '\0';
  if (read > 0) *mask |= bit;
}

// Reads one record set from the file's text into `set`; sets `bit` when it
// holds at least one record. Returns 1 or the record reader's failure.
int32_t readRecords(Orva_protocol& session, const std::string& text, int32_t type, RecordSet* set, uint32_t bit,
                    uint32_t* mask) {
  const int32_t rc = GetRecords_File(session, set, type, text.c_str());
  if (rc < 0) return rc;
  if (rc > 0 && set->count > 0) *mask |= bit;
  return 1;
}

// Reads the keys of `type` into `s` and the record sets. Returns 1, -30 (no
// reading for this type) or a record reader's failure.
int32_t readKinds(Orva_protocol& session, const std::string& text, int type, InstrumentSettingsRecord* s,
                  RecordSet* users, RecordSet* equations, uint32_t* mask) {
  switch (type) {
    case kTypeHMINI:
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      ReadNumberSetting(text, "lang", &s->lang, kInstSettingLanguage, mask);
      ReadNumberSetting(text, "contr", &s->contr, kInstSettingContrast, mask);
      ReadTextSetting(text, "fvals", s->fvals, kInstSettingFvals, mask);
      ReadTextSetting(text, "uvals", s->uvals, kInstSettingUvals, mask);
      return 1;
    case kTypePW:
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      ReadNumberSetting(text, "contr", &s->contr, kInstSettingContrast, mask);
      ReadNumberSetting(text, "units", &s->units, kInstSettingUnits, mask);
      return 1;
    case kTypeTQ:
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      ReadNumberSetting(text, "contr", &s->contr, kInstSettingContrast, mask);
      ReadNumberSetting(text, "units", &s->units, kInstSettingUnits, mask);
      ReadTextSetting(text, "adc", s->adc, kInstSettingAdc, mask);
      ReadTextSetting(text, "sample", s->sample, kInstSettingSample, mask);
      return 1;
    case kTypeHSRB:
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      ReadTextSetting(text, "adccal", s->adccal, kInstSettingAdcCal, mask);
      return 1;
    case kTypeH8C:
      ReadTextSetting(text, "adccal", s->adccal, kInstSettingAdcCal, mask);
      ReadTextSetting(text, "config", s->config, kInstSettingConfig, mask);
      return 1;
    case kTypeDPX7:
    case kTypePTR:
      ReadTextSetting(text, "config", s->config, kInstSettingConfig, mask);
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      return 1;
    case kTypePLOTNODE:
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      readCalibrationList(text, 1, 2, s, kInstSettingCalPair, mask);
      return 1;
    case kTypeHR:
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      ReadTextSetting(text, "name", s->name, kInstSettingName, mask);
      ReadNumberSetting(text, "contr", &s->contr, kInstSettingContrast, mask);
      ReadTextSetting(text, "adc15", s->adc15, kInstSettingAdc15, mask);
      ReadTextSetting(text, "adc30", s->adc30, kInstSettingAdc30, mask);
      ReadTextSetting(text, "HRUnits", s->unitsText, kInstSettingUnitsText, mask);
      readCalibrationList(text, 0, kCalibrationTextCount, s, kInstSettingCalList, mask);
      return 1;
    case kTypeHCD:
      ReadTextSetting(text, "name", s->name, kInstSettingName, mask);
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      return 1;
    case kTypePW70:
      ReadTextSetting(text, "location", s->location, kInstSettingLocation, mask);
      ReadTextSetting(text, "chai", s->chai, kInstSettingChai, mask);
      ReadTextSetting(text, "extCal", s->ext, kInstSettingExt, mask);
      ReadTextSetting(text, "adccal", s->adccal, kInstSettingAdcCal, mask);
      return 1;
    case kTypeHVS:
      ReadTextSetting(text, "config", s->config, kInstSettingConfig, mask);
      ReadTextSetting(text, "sn", s->sn, kInstSettingSerialNumber, mask);
      ReadTextSetting(text, "tadj", s->tadj, kInstSettingTadj, mask);
      ReadTextSetting(text, "fvals", s->fvals, kInstSettingValuePair, mask);
      ReadTextSetting(text, "uvals", s->uvals, kInstSettingValuePair, mask);
      return readRecords(session, text, kUserRecords, users, kInstSettingUserRecords, mask);
    case kTypeHG9: {
      ReadTextSetting(text, "config", s->config, kInstSettingConfig, mask);
      ReadTextSetting(text, "tadj", s->tadj, kInstSettingTadj, mask);
      const bool tau = ReadNumberValue(text, "tau", &s->tau);
      const bool hadj = ReadTextValue(text, "hadj", s->hadj, sizeof s->hadj - 1);
      if (tau && hadj) *mask |= kInstSettingHadjTau;
      ReadTextSetting(text, "uvals", s->uvals, kInstSettingUvals, mask);
      const int32_t rc = readRecords(session, text, kUserRecords, users, kInstSettingUserRecords, mask);
      if (rc != 1) return rc;
      return readRecords(session, text, kEquationRecords, equations, kInstSettingEquations, mask);
    }
    default:
      return kProtocolBadAnswer;
  }
}

}  // namespace

int32_t ReadInstrumentSettings(Orva_protocol& session, const std::string& text) {
  const int type = session.identityType;
  if (!HasTypeLine(text, InstrumentTypeCode(type))) return kProtocolBadAnswer;

  InstrumentSettingsRecord scratch = session.instrumentSettings;
  scratch.type = static_cast<int8_t>(type);
  uint32_t mask = kInstSettingTypeAccepted;
  RecordSet users;
  RecordSet equations;
  const bool keepsRecords = type == kTypeHVS || type == kTypeHG9;
  const int32_t rc = readKinds(session, text, type, &scratch, &users, &equations, &mask);
  if (rc != 1) return rc;

  scratch.mask = mask;
  session.instrumentSettings = scratch;
  if (keepsRecords) {
    session.userRecords = std::move(users);
    if (type == kTypeHG9) session.equationRecords = std::move(equations);
  }
  session.savedMask = mask;
  return 1;
}
