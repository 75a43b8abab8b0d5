#include "library_search.h"

#include <windows.h>

#include "error_numbers.h"

int32_t LoadLibrariesFromSystemFolderOnly() {
  // The current folder leaves the search as well (SetDllDirectory with an
  // empty text), for the loads that still ask for the old order
  // (LOAD_WITH_ALTERED_SEARCH_PATH: a plugin's own dependencies).
  if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) || !SetDllDirectoryW(L"")) {
    return LastNegatedErrorNumber();
  }
  return 1;
}
