// Where the program's DLLs come from once it runs. Windows would look in the
// program's own folder first, so a DLL of a system DLL's name planted beside
// the program (in a Downloads folder) would run inside it; every DLL the
// program loads after this call (the system DLLs it imports at first use,
// plugins by name) comes from the system folder instead. Called first thing
// in `main`. Nothing to do on systems without that search order.
#pragma once

#include <cstdint>

// 1 when the search is limited, 0 where there is nothing to limit, or a
// negated system error number.
int32_t LoadLibrariesFromSystemFolderOnly();
