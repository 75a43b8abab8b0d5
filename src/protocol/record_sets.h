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
// "get -<word> <n>" for each record up to the first that cannot be read).
// An instrument that does not answer the count is asked for 100 equation
// or 25 user records; no more than 100 are read whatever it reports.
int32_t GetRecords_Serial(Orva_protocol& session, RecordSet* set, int32_t type);
// Writes the set to the instrument sorted by name, numbered 0, 1, ... in
// that order; records with an empty text are skipped and take no number.
// A record holding a control character is never sent. Returns 1 when the
// instrument confirmed every record, -30 when one was not confirmed or not
// sent (the others are still written).
int32_t SetRecords_Serial(Orva_protocol& session, RecordSet* set, int32_t type);
// Reads the set from a settings file's text (keys <word>00, <word>01, ...,
// up to the first missing or empty one; at most 100).
int32_t GetRecords_File(Orva_protocol& session, RecordSet* set, int32_t type, const char* fileText);
// Fills the names and sorts the set by name (an empty set is sorted).
int32_t AlphabetizeRecords(Orva_protocol& session, RecordSet* set, int32_t type);
// Fills the names from the records' texts.
int32_t ExtractNames(Orva_protocol& session, RecordSet* set, int32_t type);
