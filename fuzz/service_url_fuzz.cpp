// Any text as the web service's address (a setting or --service): what is
// accepted must be an http or https origin of printable characters that reads
// back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "service_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> origin = ServiceOrigin(url);
  if (!origin) return 0;
  if (origin->rfind("http://", 0) != 0 && origin->rfind("https://", 0) != 0) std::abort();
  if (origin->size() > url.size()) std::abort();
  for (const char c : *origin) {
    if (c <= 0x20 || c >= 0x7F) std::abort();
  }
  if (ServiceOrigin(*origin) != origin) std::abort();
  return 0;
}
