// Placeholder until the settings capture is built.
#include "orva_protocol.h"
#include "protocol_codes.h"

int32_t Orva_protocol::GetInstInfo(uint32_t) { return kProtocolNotForThisType; }
int32_t Orva_protocol::SetInstInfo(uint32_t) { return kProtocolNotForThisType; }
