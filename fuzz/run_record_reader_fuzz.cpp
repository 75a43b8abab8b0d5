// A record file may be torn by a crash, edited in a spreadsheet or be no
// record at all: the reader of both forms skips what is no whole record,
// and every record it returns is written back as one line that reads as one
// record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "run_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  for (const RecordFormat format : {RecordFormat::kCsv, RecordFormat::kJsonLines}) {
    for (const RunRecord& record : ParseRecords(content, format)) {
      const std::string line = RecordLine(record, format);
      if (line.find('\n') != line.size() - 1) abort();
      size_t skipped = 0;
      if (ParseRecords(line, format, &skipped).size() != 1 || skipped != 0) abort();
    }
  }
  return 0;
}
