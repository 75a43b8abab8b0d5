// A port's journal in the data folder may have been edited or cut short by
// a power cut, and an instrument's serial number is what the instrument
// says: neither may name a file outside the data folder, and a journal read
// back is written and read again as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "port_backups.h"
#include "run_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One folder for the whole run, removed when the fuzzer exits.
  static const struct Folder {
    std::string path;
    Folder() {
      char pattern[] = "/tmp/orva-fuzz-XXXXXX";
      if (mkdtemp(pattern)) path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  } made;
  if (made.path.empty()) return 0;
  const std::string& folder = made.path;
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string backup = SerialBackupFileName(folder, "HandRead", text);
  if (backup.find('/', folder.size() + 1) != std::string::npos) abort();

  const std::string path = PortJournalFileName(folder, "HandRead", "ttyUSB0");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  RunJournal journal;
  if (!ReadRunJournal(path, &journal)) return 0;
  const std::string& named = journal.backupFile;
  if (named.compare(0, folder.size() + 1, folder + "/") != 0 || named.find('/', folder.size() + 1) != std::string::npos ||
      named.find("..", folder.size()) == folder.size() + 1) {
    abort();
  }
  if (WriteRunJournal(path, journal) != 0) return 0;
  RunJournal again;
  if (!ReadRunJournal(path, &again) || again.backupFile != journal.backupFile ||
      again.serialNumber.find('\n') != std::string::npos || again.step != journal.step || again.type != journal.type) {
    abort();
  }
  return 0;
}
