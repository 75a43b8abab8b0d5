// Record sets to and from the instrument, and from the settings file's text.
#include "record_sets.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "command_text.h"
#include "device_command.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "record_set_support.h"
#include "settings_file_values.h"

namespace {

constexpr char kPrompt = '>';
constexpr uint32_t kRecordTimeoutMs = 2000;
constexpr uint32_t kShortReplySize = 32;
// "set -<word> <n> <text>\r" fits in this many characters with its terminator.
constexpr size_t kSetCommandSize = 128;
// What an instrument that does not answer the count is asked for.
constexpr int32_t kEquationFallbackCount = 100;
constexpr int32_t kUserFallbackCount = 25;

// Empties the set, logging when it held records.
void releaseRecords(Orva_protocol& session, RecordSet* set, const char* operation, const char* word) {
  if (set->records) {
    session.Log(kLogMilestone, "%s found a non-null \"%s\" set", operation, word);
    set->records.reset();
  }
  set->count = 0;
}

// A cleared array of `count` records, or none when memory runs out.
std::unique_ptr<InstrumentRecord[]> allocateRecords(int32_t count) {
  return std::unique_ptr<InstrumentRecord[]>(new (std::nothrow) InstrumentRecord[count]());
}

// The set keeps the first `read` records of `records`; none makes it empty.
void keepRecords(RecordSet* set, std::unique_ptr<InstrumentRecord[]> records, int32_t read) {
  set->count = read;
  set->records = read > 0 ? std::move(records) : nullptr;
}

// The record count at the start of the instrument's answer (blanks
// skipped); 0 when there is none, a negative number reads as none too.
int32_t parseCount(const char* reply) {
  errno = 0;
  char* end = nullptr;
  const long count = std::strtol(reply, &end, 10);
  if (end == reply || count <= 0) return 0;
  if (errno == ERANGE || count > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(count);
}

}  // namespace

int32_t GetRecords_Serial(Orva_protocol& session, RecordSet* set, int32_t type) {
  const char* word = RecordWord(type);
  if (!word) {
    session.Log(kLogMilestone, "GetRecords_Serial found an unexpected record type \"%d\"", type);
    return kProtocolInvalidValue;
  }
  if (!set) return kProtocolMissingArgument;
  releaseRecords(session, set, "GetRecords_Serial", word);

  char command[32];
  std::snprintf(command, sizeof command, "get -%s\r", word);
  char reply[kShortReplySize];
  uint32_t capacity = sizeof reply;
  const int32_t rc = DeviceCommand(session.channel, command, kPrompt, kRecordTimeoutMs, reply, &capacity, nullptr);
  const int32_t reported = rc <= 0 ? (type == kEquationRecords ? kEquationFallbackCount : kUserFallbackCount)
                                   : parseCount(reply);
  if (reported == 0) {
    session.Log(kLogMilestone, "GetRecords_Serial found no \"%s\" records in instrument", word);
    return 0;
  }
  session.Log(kLogMilestone, "GetRecords_Serial instrument reports %d \"%s\" records", reported, word);
  // An instrument's count is outside input: never ask for more records than
  // a set can hold, however many it reports.
  const int32_t wanted = reported < kMostRecords ? reported : kMostRecords;
  std::unique_ptr<InstrumentRecord[]> records = allocateRecords(wanted);
  if (!records) {
    session.Log(kLogMilestone, "GetRecords_Serial couldn't allocate memory for %d records", wanted);
    return kProtocolOutOfMemory;
  }

  int32_t read = 0;
  while (read < wanted) {
    std::snprintf(command, sizeof command, "get -%s %d", word, static_cast<int>(read));
    InstrumentRecord& record = records[read];
    if (session.GetValueString(command, kRecordTimeoutMs, record.text, sizeof record.text - 1) < 0) break;
    ++read;
  }
  session.Log(kLogMilestone, "GetRecords_Serial retrieved %d of %d \"%s\" records", read, reported, word);
  keepRecords(set, std::move(records), read);
  return 1;
}

int32_t SetRecords_Serial(Orva_protocol& session, RecordSet* set, int32_t type) {
  const char* word = RecordWord(type);
  if (!word) {
    session.Log(kLogMilestone, "SetRecords_Serial found an unexpected record type \"%d\"", type);
    return kProtocolInvalidValue;
  }
  if (!set) return kProtocolMissingArgument;
  if (set->count <= 0) {
    session.Log(kLogMilestone, "SetRecords_Serial found an empty \"%s\" set", word);
    return 0;
  }
  const int32_t sorted = AlphabetizeRecords(session, set, type);
  if (sorted < 0) return sorted;

  // The instrument numbers its records from 0 without gaps, so records
  // with an empty text (which sort first) take no number. A record that
  // fails or is refused keeps its number, as the instrument may hold a
  // record of that number already.
  int32_t number = 0;
  int32_t accepted = 0;
  for (int32_t i = 0; i < set->count; ++i) {
    const InstrumentRecord& record = set->records[i];
    const std::string_view text = FieldText(record.text, sizeof record.text);
    if (text.empty()) continue;
    const int32_t recordNumber = number++;
    if (text.size() >= sizeof record.text || HoldsControlCharacter(text.data(), text.size())) continue;
    char command[kSetCommandSize];
    std::snprintf(command, sizeof command, "set -%s %d %.*s\r", word, static_cast<int>(recordNumber),
                  static_cast<int>(text.size()), text.data());
    char reply[kShortReplySize];
    uint32_t capacity = sizeof reply;
    uint32_t elapsedMs = 0;
    const int32_t rc = DeviceCommand(session.channel, command, kPrompt, kRecordTimeoutMs, reply, &capacity, &elapsedMs);
    if (rc > 0 && std::strstr(reply, "OK")) {
      session.Log(kLogMilestone, "SetRecords_Serial set \"%s\" %d to \"%.*s\" (%d ms)", word, static_cast<int>(recordNumber),
                 static_cast<int>(text.size()), text.data(), static_cast<int>(elapsedMs));
      ++accepted;
    }
  }
  session.Log(kLogMilestone, "GetRecords_Serial retrieved %d of %d \"%s\" records", accepted, set->count, word);
  return accepted == number ? 1 : kProtocolBadAnswer;
}

int32_t GetRecords_File(Orva_protocol& session, RecordSet* set, int32_t type, const char* fileText) {
  const char* word = RecordWord(type);
  if (!word) {
    session.Log(kLogMilestone, "GetRecords_File found an unexpected record type \"%d\"", type);
    return kProtocolInvalidValue;
  }
  if (!set || !fileText) return kProtocolMissingArgument;
  releaseRecords(session, set, "GetRecords_File", word);

  const std::string_view file(fileText);
  char key[16];
  int32_t present = 0;
  for (; present < kMostRecords; ++present) {
    std::snprintf(key, sizeof key, "%s%02d", word, static_cast<int>(present));
    std::string_view value;
    if (!FindSettingValue(file, key, &value)) break;
  }
  if (present == 0) {
    session.Log(kLogMilestone, "GetRecords_File found no \"%s\" records in instrument", word);
    return 0;
  }
  std::unique_ptr<InstrumentRecord[]> records = allocateRecords(present);
  if (!records) {
    session.Log(kLogMilestone, "GetRecords_File couldn't allocate memory for %d records", present);
    return kProtocolOutOfMemory;
  }

  int32_t read = 0;
  while (read < present) {
    std::snprintf(key, sizeof key, "%s%02d", word, static_cast<int>(read));
    InstrumentRecord& record = records[read];
    if (!ReadTextValue(file, key, record.text, sizeof record.text - 1)) break;
    session.Log(kLogMilestone, "GetRecords_File found \"%s\" %d as \"%s\"", word, static_cast<int>(read), record.text);
    ++read;
  }
  session.Log(kLogMilestone, "GetRecords_File retrieved %d of %d \"%s\" records", read, present, word);
  keepRecords(set, std::move(records), read);
  return 1;
}
