/*
 * Repeats write on what is left of the view; empty input returns 0 without a call.
 */
#include "descriptor_writes.h"

#include <cerrno>
#include <unistd.h>

int32_t WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) return -EIO;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}
