// A list of numbered records an instrument keeps beside its plain settings
// (user records, equation records).
#pragma once

#include <cstdint>
#include <memory>

struct InstrumentRecord {
  char name[32 + 1];   // the sort key
  char text[100 + 1];  // the record as the instrument gives and takes it
};

struct RecordSet {
  int32_t count = 0;
  std::unique_ptr<InstrumentRecord[]> records;  // count records; none when empty
};
