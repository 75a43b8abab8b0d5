// Any text as a firmware file's path: the name parser must stay in bounds
// and keep its results within their documented ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firmware_file_name.h"
#include "instrument_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  FirmwareFileName name = ParseFirmwareFileName(path);
  if (name.description.size() > kDescriptionSize) std::abort();
  if (name.instrumentType >= kInstrumentTypeCount) std::abort();
  if (name.version < 0) std::abort();
  return 0;
}
