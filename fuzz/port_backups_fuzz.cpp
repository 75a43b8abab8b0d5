// A port's record in the data folder may have been edited, and an
// instrument's serial number is what the instrument says: neither may name
// a file outside the data folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "port_backups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/orva-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string backup = SerialBackupFileName(folder, "HandRead", text);
  if (backup.find('/', folder.size() + 1) != std::string::npos) abort();

  const std::string record = PortRecordFileName(folder, "HandRead", "ttyUSB0");
  std::ofstream(record, std::ios::binary | std::ios::trunc) << text;
  const std::string named = RecordedPortBackup(record);
  if (!named.empty() && (named.compare(0, folder.size() + 1, folder + "/") != 0 ||
                         named.find('/', folder.size() + 1) != std::string::npos ||
                         named.find("..", folder.size()) == folder.size() + 1)) {
    abort();
  }
  return 0;
}
