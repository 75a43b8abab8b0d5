/*
 * Loops over WriteFile until no bytes remain; empty input returns 0 at once.
 */
#include "handle_writes.h"

#include <algorithm>
#include <cerrno>

#include "error_numbers.h"

int32_t WriteAllTo(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, hence the 1 GiB cap.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return LastNegatedErrorNumber();
    if (written == 0) return -EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}
