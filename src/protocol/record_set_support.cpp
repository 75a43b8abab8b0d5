#include "record_set_support.h"

#include <cstdarg>
#include <cstring>

#include "orva_protocol.h"
#include "record_sets.h"

const char* RecordWord(int32_t type) {
  switch (type) {
    case kEquationRecords:
      return "eqn";
    case kUserRecords:
      return "user";
    default:
      return nullptr;
  }
}

std::string_view FieldText(const char* field, size_t size) { return std::string_view(field, strnlen(field, size)); }

void LogRecords(const Orva_protocol& session, const char* format, ...) {
  OrvaLog* log = session.log();
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->LogPrintV(kLogMilestone, "Orva_protocol", format, args);
  va_end(args);
}
