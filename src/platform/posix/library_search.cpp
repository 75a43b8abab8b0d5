#include "library_search.h"

// Shared libraries are found by the system's own paths, never the program's
// folder.
int32_t LoadLibrariesFromSystemFolderOnly() { return 0; }
