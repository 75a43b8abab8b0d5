// Placeholder until the settings file is built.
#include "protocol_codes.h"
#include "settings_file.h"

int32_t WriteInfoFile(Orva_protocol&, const char*) { return kProtocolNotForThisType; }
