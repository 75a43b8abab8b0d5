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
#include "settings_file_parts.h"

namespace {

// Bits of the instrument settings mask this reader sets.
enum : uint32_t {
  kBitName = 0x1,
  kBitSerialNumber = 0x2,
  kBitTypeAccepted = 0x4,
  kBitLanguage = 0x8,
  kBitContrast = 0x10,
  kBitFvals = 0x20,
  kBitUvals = 0x40,
  kBitUnits = 0x80,
  kBitAdc = 0x100,
  kBitAdcCal = 0x400,
  kBitConfig = 0x800,
  kBitPlotNodeCal = 0x8000,
  kBitAdc15 = 0x40000,
  kBitAdc30 = 0x80000,
  kBitSample = 0x100000,
  kBitCalList = 0x200000,
  kBitValuePair = 0x400000,
  kBitUnitsText = 0x800000,
  kBitLocation = 0x1000000,
  kBitChai = 0x2000000,
  kBitExt = 0x4000000,
  kBitUserRecords = 0x8000000,
  kBitEquationRecords = 0x10000000,
  kBitTadj = 0x20000000,
  kBitTauAndHadj = 0x40000000,
};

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
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      ReadNumberSetting(text, "lang", &s->lang, kBitLanguage, mask);
      ReadNumberSetting(text, "contr", &s->contr, kBitContrast, mask);
      ReadTextSetting(text, "fvals", s->fvals, kBitFvals, mask);
      ReadTextSetting(text, "uvals", s->uvals, kBitUvals, mask);
      return 1;
    case kTypePW:
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      ReadNumberSetting(text, "contr", &s->contr, kBitContrast, mask);
      ReadNumberSetting(text, "units", &s->units, kBitUnits, mask);
      return 1;
    case kTypeTQ:
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      ReadNumberSetting(text, "contr", &s->contr, kBitContrast, mask);
      ReadNumberSetting(text, "units", &s->units, kBitUnits, mask);
      ReadTextSetting(text, "adc", s->adc, kBitAdc, mask);
      ReadTextSetting(text, "sample", s->sample, kBitSample, mask);
      return 1;
    case kTypeHSRB:
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      ReadTextSetting(text, "adccal", s->adccal, kBitAdcCal, mask);
      return 1;
    case kTypeH8C:
      ReadTextSetting(text, "adccal", s->adccal, kBitAdcCal, mask);
      ReadTextSetting(text, "config", s->config, kBitConfig, mask);
      return 1;
    case kTypeDPX7:
    case kTypePTR:
      ReadTextSetting(text, "config", s->config, kBitConfig, mask);
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      return 1;
    case kTypePLOTNODE:
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      readCalibrationList(text, 1, 2, s, kBitPlotNodeCal, mask);
      return 1;
    case kTypeHR:
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      ReadTextSetting(text, "name", s->name, kBitName, mask);
      ReadNumberSetting(text, "contr", &s->contr, kBitContrast, mask);
      ReadTextSetting(text, "adc15", s->adc15, kBitAdc15, mask);
      ReadTextSetting(text, "adc30", s->adc30, kBitAdc30, mask);
      ReadTextSetting(text, "HRUnits", s->unitsText, kBitUnitsText, mask);
      readCalibrationList(text, 0, kCalibrationTextCount, s, kBitCalList, mask);
      return 1;
    case kTypeHCD:
      ReadTextSetting(text, "name", s->name, kBitName, mask);
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      return 1;
    case kTypePW70:
      ReadTextSetting(text, "location", s->location, kBitLocation, mask);
      ReadTextSetting(text, "chai", s->chai, kBitChai, mask);
      ReadTextSetting(text, "extCal", s->ext, kBitExt, mask);
      ReadTextSetting(text, "adccal", s->adccal, kBitAdcCal, mask);
      return 1;
    case kTypeHVS:
      ReadTextSetting(text, "config", s->config, kBitConfig, mask);
      ReadTextSetting(text, "sn", s->sn, kBitSerialNumber, mask);
      ReadTextSetting(text, "tadj", s->tadj, kBitTadj, mask);
      ReadTextSetting(text, "fvals", s->fvals, kBitValuePair, mask);
      ReadTextSetting(text, "uvals", s->uvals, kBitValuePair, mask);
      return readRecords(session, text, kUserRecords, users, kBitUserRecords, mask);
    case kTypeHG9: {
      ReadTextSetting(text, "config", s->config, kBitConfig, mask);
      ReadTextSetting(text, "tadj", s->tadj, kBitTadj, mask);
      const bool tau = ReadNumberValue(text, "tau", &s->tau);
      const bool hadj = ReadTextValue(text, "hadj", s->hadj, sizeof s->hadj - 1);
      if (tau && hadj) *mask |= kBitTauAndHadj;
      ReadTextSetting(text, "uvals", s->uvals, kBitUvals, mask);
      const int32_t rc = readRecords(session, text, kUserRecords, users, kBitUserRecords, mask);
      if (rc != 1) return rc;
      return readRecords(session, text, kEquationRecords, equations, kBitEquationRecords, mask);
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
  uint32_t mask = kBitTypeAccepted;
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
