// What the record set operations share: the word that names a record type
// in commands, file keys and log lines, and the bound on a set's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Record numbers are two digits in the settings file (user00 to user99), so
// no set holds more than this many records, whatever an instrument reports.
constexpr int32_t kMostRecords = 100;

// "eqn" for equation records, "user" for user records, nullptr for any other
// type.
const char* RecordWord(int32_t type);

// A record field's text: up to its terminator, never past the field's size.
std::string_view FieldText(const char* field, size_t size);
