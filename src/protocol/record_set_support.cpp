/*
 * Turns record types into command words and fixed-size fields into bounded views.
 */
#include "record_set_support.h"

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

// The view borrows the field's memory and must not outlive it.
std::string_view FieldText(const char* field, size_t size) { return std::string_view(field, strnlen(field, size)); }
