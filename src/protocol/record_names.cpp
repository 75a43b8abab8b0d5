// Record names and their order, and the two operations that use them.
#include "record_names.h"

#include <cstdint>
#include <cstring>

#include "orva_protocol.h"
#include "protocol_codes.h"
#include "record_set_support.h"
#include "record_sets.h"

namespace {

// Names compare over at most this many characters.
constexpr size_t kCompareLength = 32;

// The six bits of a Base64 character; zero for padding and anything
// outside the alphabet.
uint32_t base64Bits(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

// Copies `text` into `name` (room for size characters with the terminator),
// cut to `limit` characters.
void copyName(std::string_view text, size_t limit, char* name, size_t size) {
  if (size == 0) return;
  size_t length = text.size();
  if (length > limit) length = limit;
  if (length > size - 1) length = size - 1;
  std::memcpy(name, text.data(), length);
  name[length] = '\0';
}

unsigned char upper(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

}  // namespace

size_t DecodeBase64Text(std::string_view text, char* line, size_t size) {
  if (size == 0) return 0;
  size_t written = 0;
  for (size_t at = 0; at < text.size() && written < size - 1; at += 4) {
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      group = (group << 6) | (at + k < text.size() ? base64Bits(text[at + k]) : 0);
    }
    for (int shift = 16; shift >= 0 && written < size - 1; shift -= 8) {
      line[written++] = static_cast<char>((group >> shift) & 0xFF);
    }
  }
  line[written] = '\0';
  return written;
}

void UserRecordName(std::string_view text, char* name, size_t size) {
  if (size == 0) return;
  name[0] = '\0';
  // A record text of up to 100 characters decodes to at most 75 bytes.
  char decoded[(sizeof(InstrumentRecord::text) + 3) / 4 * 3 + 1];
  const size_t written = DecodeBase64Text(text, decoded, sizeof decoded);
  std::string_view line(decoded, strnlen(decoded, written));
  for (int tab = 0; tab < 3; ++tab) {
    const size_t at = line.find('\t');
    if (at == std::string_view::npos) return;
    line.remove_prefix(at + 1);
  }
  copyName(line.substr(0, line.find('\t')), kUserNameLength, name, size);
}

void EquationRecordName(std::string_view text, char* name, size_t size) {
  if (size == 0) return;
  copyName(text.substr(0, text.find(' ')), kEquationNameLength, name, size);
  for (char* c = name; *c; ++c) {
    if (*c == '_') *c = ' ';
    else if (*c == '`') *c = ',';
  }
}

bool RecordNameSortsBefore(const char* first, const char* second) {
  for (size_t k = 0; k < kCompareLength; ++k) {
    const unsigned char a = upper(first[k]);
    const unsigned char b = upper(second[k]);
    if (a == '\0') return true;
    if (b == '\0') return false;
    if (a != b) return a < b;
  }
  return false;
}

int32_t ExtractNames(Orva_protocol& session, RecordSet* set, int32_t type) {
  if (!set || !set->records) {
    session.Log(kLogMilestone, "ExtractNames found an null record pointer");
    return kProtocolMissingArgument;
  }
  if (!RecordWord(type)) {
    session.Log(kLogMilestone, "ExtractNames found an unexpected record type \"%d\"", type);
    return kProtocolInvalidValue;
  }
  for (int32_t i = 0; i < set->count; ++i) {
    InstrumentRecord& record = set->records[i];
    const std::string_view text = FieldText(record.text, sizeof record.text);
    if (type == kUserRecords) {
      UserRecordName(text, record.name, sizeof record.name);
    } else {
      EquationRecordName(text, record.name, sizeof record.name);
    }
  }
  return 1;
}

int32_t AlphabetizeRecords(Orva_protocol& session, RecordSet* set, int32_t type) {
  if (!RecordWord(type)) {
    session.Log(kLogMilestone, "AlphabetizeRecords found an unexpected record type \"%d\"", type);
    return kProtocolInvalidValue;
  }
  // An empty set has nothing to sort; one that should hold records but has
  // none cannot be sorted.
  const int32_t named = ExtractNames(session, set, type);
  if (named < 0 && (!set || set->count > 0)) return named;
  // Insertion sort: each record moves back past every record it sorts
  // before, which also moves it in front of records of the same name.
  InstrumentRecord* records = set->records.get();
  for (int32_t i = 1; i < set->count; ++i) {
    if (!RecordNameSortsBefore(records[i].name, records[i - 1].name)) continue;
    const InstrumentRecord moving = records[i];
    int32_t j = i;
    while (j > 0 && RecordNameSortsBefore(moving.name, records[j - 1].name)) {
      records[j] = records[j - 1];
      --j;
    }
    records[j] = moving;
  }
  return 1;
}
