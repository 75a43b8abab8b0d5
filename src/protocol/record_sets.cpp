// Placeholder until the record sets are built.
#include "record_sets.h"

#include "protocol_codes.h"

int32_t GetRecords_Serial(Orva_protocol&, RecordSet*, int32_t) { return kProtocolNotForThisType; }
int32_t SetRecords_Serial(Orva_protocol&, RecordSet*, int32_t) { return kProtocolNotForThisType; }
int32_t GetRecords_File(Orva_protocol&, RecordSet*, int32_t, const char*) { return kProtocolNotForThisType; }
int32_t AlphabetizeRecords(Orva_protocol&, RecordSet*, int32_t) { return kProtocolNotForThisType; }
int32_t ExtractNames(Orva_protocol&, RecordSet*, int32_t) { return kProtocolNotForThisType; }
