// The record command's picks: a --since time as a user types it, a --serial
// number, and a record file of either form. A time that reads back is a
// moment whose universal text reads as the same moment; a record is picked
// only when it ended at or after the time and names the serial number, and
// stays picked for any earlier time.
//
// The input: the --since text, 0x00, the --serial text, 0x00, the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "iso_time.h"
#include "run_record.h"
#include "run_record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\0');
  if (first == std::string_view::npos) return 0;
  const size_t second = input.find('\0', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string_view sinceText = input.substr(0, first);
  const std::string serial(input.substr(first + 1, second - first - 1));
  const std::string_view content = input.substr(second + 1);

  RecordPick pick;
  pick.serialNumber = serial;
  if (ParseIsoTime(sinceText, &pick.since)) {
    pick.sinceGiven = true;
    const std::string text = IsoUtcText(static_cast<std::time_t>(pick.since));
    int64_t again = 0;
    if (!text.empty() && (!ParseIsoTime(text, &again) || again != pick.since)) abort();
  }

  for (const RecordFormat format : {RecordFormat::kCsv, RecordFormat::kJsonLines}) {
    for (const RunRecord& record : ParseRecords(content, format)) {
      if (!RecordPicked(record, pick)) continue;
      if (!serial.empty() && record.serialNumber != serial && record.newSerialNumber != serial) abort();
      if (!pick.sinceGiven) continue;
      int64_t ended = 0;
      if (!ParseIsoTime(record.time, &ended) || ended < pick.since) abort();
      RecordPick earlier = pick;
      if (pick.since == INT64_MIN) continue;
      earlier.since = pick.since - 1;
      if (!RecordPicked(record, earlier)) abort();
    }
  }
  return 0;
}
