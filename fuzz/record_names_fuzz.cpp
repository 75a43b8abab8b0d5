// Record sets from outside text: the input is read as a settings file's
// text (its user and equation records are read and sorted), and its first
// bytes as one user record's Base64 text whose name is taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orva_protocol.h"
#include "record_names.h"
#include "record_sets.h"

namespace {

// Every record's text and name stays within its field, and the set is in
// order afterwards.
void checkSet(const RecordSet& set) {
  if (set.count < 0 || set.count > 100 || (set.count > 0) != (set.records != nullptr)) abort();
  for (int32_t i = 0; i < set.count; ++i) {
    const InstrumentRecord& record = set.records[i];
    if (strnlen(record.text, sizeof record.text) > 100 || strnlen(record.name, sizeof record.name) > 32) abort();
    if (record.text[0] == '\0') abort();
    if (i > 0 && !RecordNameSortsBefore(set.records[i - 1].name, record.name)) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OrvaLog log("/dev/null", kLogSilent);
  static Orva_protocol session(&log);

  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int32_t type : {kUserRecords, kEquationRecords}) {
    RecordSet set;
    const int32_t rc = GetRecords_File(session, &set, type, text.c_str());
    if (rc != 0 && rc != 1) abort();
    if (rc == 1 && AlphabetizeRecords(session, &set, type) != 1) abort();
    checkSet(set);
  }

  char name[33];
  std::memset(name, 'x', sizeof name);
  UserRecordName(std::string_view(text).substr(0, 100), name, sizeof name);
  if (strnlen(name, sizeof name) > 9) abort();
  return 0;
}
