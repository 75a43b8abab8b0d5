// Reading and writing an instrument's record sets (user records, equation
// records): from and to the instrument, from the settings backup file's
// text, and sorting them by the names the records carry.
#pragma once

#include <cstdint>

#include "record_set.h"

class Orva_protocol;

enum RecordType : int32_t {
  kEquationRecords = 1,  // word "eqn"
  kUserRecords = 2,      // word "user"
};

// Each returns 1, 0 (nothing to read or write), -11 (unknown record type),
// -60 (no memory for the records) or -10 (a set without records where
// records are needed). Log lines carry the session's tag.

// Reads the set from the instrument ("get -<word>" for the count, then
// "get -<word> <n>" for each record).
int32_t GetRecords_Serial(Orva_protocol& session, RecordSet* set, int32_t type);
// Writes the set to the instrument, sorted by name.
int32_t SetRecords_Serial(Orva_protocol& session, RecordSet* set, int32_t type);
// Reads the set from a settings file's text (keys <word>00, <word>01, ...).
int32_t GetRecords_File(Orva_protocol& session, RecordSet* set, int32_t type, const char* fileText);
// Fills the names and sorts the set by name.
int32_t AlphabetizeRecords(Orva_protocol& session, RecordSet* set, int32_t type);
// Fills the names from the records' texts.
int32_t ExtractNames(Orva_protocol& session, RecordSet* set, int32_t type);
