// Placeholder until the settings capture is built.
#include "orva_protocol.h"
#include "protocol_codes.h"

int32_t Orva_protocol::DPSaveInfo(const char*) { return kProtocolNotForThisType; }
int32_t Orva_protocol::DPRestoreInfo(const char*, const char*) { return kProtocolNotForThisType; }
