// Reading the settings of an instrument with one command per setting from
// the settings backup file into the session's instrument record and record
// sets, by the kind's settings table.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "instrument_settings_table.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "record_sets.h"
#include "settings_file_shared.h"

namespace {

// Reads one field from the line `key`. With a record of what was captured
// the line only has to be there (an empty text is what the capture read);
// without it a text counts only when it is not empty, a number when its
// line is there.
bool readField(const std::string& text, const char* key, const SettingField& field, bool recorded) {
  if (!field.text) return ReadNumberValue(text, key, field.number);
  std::string_view value;
  const bool present = FindSettingValue(text, key, &value);
  const bool filled = ReadTextValue(text, key, field.text, field.width);
  return recorded ? present : filled;
}

// Reads the calibration keys "cal00", "cal01", ... into `cal`, stopping at
// the first one missing; the entries after the last one read are cleared
// so that the list is exactly the file's. True when at least one was read.
bool readCalibrationList(const std::string& text, InstrumentSettingsRecord* s) {
  int read = 0;
  for (; read < kCalibrationTextCount; ++read) {
    char key[8];
    std::snprintf(key, sizeof key, "cal%02d", read);
    if (!ReadTextValue(text, key, s->cal[read], sizeof s->cal[read] - 1)) break;
  }
  for (int i = read; i < kCalibrationTextCount; ++i) s->cal[i][0] = '\0';
  return read > 0;
}

// Reads one record set from the file's text into `set`; true when it holds
// at least one record. Returns 1 or the record reader's failure.
int32_t readRecords(Orva_protocol& session, const std::string& text, int32_t type, RecordSet* set, bool* read) {
  const int32_t rc = GetRecords_File(session, set, type, text.c_str());
  if (rc < 0) return rc;
  *read = rc > 0 && set->count > 0;
  return 1;
}

// Reads the settings of `bits` into `s` and the record sets; each setting
// read whole joins `mask`. Returns 1 or a record reader's failure.
int32_t readSettings(Orva_protocol& session, const std::string& text, uint32_t bits, bool recorded,
                     InstrumentSettingsRecord* s, RecordSet* users, RecordSet* equations, uint32_t* mask) {
  const int type = session.identityType;
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (!(bits & bit)) continue;
    bool read = false;
    if (bit == kInstSettingCalList) {
      read = readCalibrationList(text, s);
    } else if (bit == kInstSettingUserRecords || bit == kInstSettingEquations) {
      const bool user = bit == kInstSettingUserRecords;
      const int32_t rc = readRecords(session, text, user ? kUserRecords : kEquationRecords,
                                     user ? users : equations, &read);
      if (rc != 1) return rc;
    } else if (const SettingCommand* command = FindSettingCommand(bit, type)) {
      // A setting of two fields comes back only with both; otherwise its
      // fields stay as they were.
      const InstrumentSettingsRecord before = *s;
      read = true;
      for (const SettingPart& part : command->parts) {
        if (part.read && !readField(text, part.key, part.field(*s), recorded)) read = false;
      }
      if (!read) *s = before;
    }
    if (read) *mask |= bit;
  }
  return 1;
}

}  // namespace

int32_t ReadInstrumentSettings(Orva_protocol& session, const std::string& text) {
  const int type = session.identityType;
  if (!HasTypeLine(text, InstrumentTypeCode(type))) return kProtocolBadAnswer;
  const uint32_t kept = InstrumentKindMask(type);
  if (kept == 0) return kProtocolBadAnswer;

  // A file that records what was captured gives back exactly that, as far
  // as the connected firmware keeps it; a file of an earlier build gives
  // back what its kind's keys hold.
  uint32_t captured = 0;
  const int32_t record = ReadCapturedMask(text, &captured);
  if (record < 0) return record;
  const bool recorded = record == 1;
  const uint32_t bits = recorded ? captured & session.ConnectedCaptureMask() : EarlierFileMask(type);

  InstrumentSettingsRecord scratch = session.instrumentSettings;
  scratch.type = static_cast<int8_t>(type);
  uint32_t mask = kInstSettingTypeAccepted;
  RecordSet users;
  RecordSet equations;
  const int32_t rc = readSettings(session, text, bits, recorded, &scratch, &users, &equations, &mask);
  if (rc != 1) return rc;

  scratch.mask = mask;
  session.instrumentSettings = scratch;
  if (kept & kInstSettingUserRecords) session.userRecords = std::move(users);
  if (kept & kInstSettingEquations) session.equationRecords = std::move(equations);
  session.savedMask = mask;
  return 1;
}
