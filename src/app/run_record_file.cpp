/*
 * Joins the record formats to files on disk. The path alone picks the format, for appending and
 * for reading, so a CSV file renamed to another ending would be read as JSON Lines. Errors of the
 * file helpers are passed on unchanged.
 */
#include "run_record_file.h"

#include "builtin_image.h"
#include "content_digest.h"
#include "files.h"
#include "iso_time.h"
#include "locked_append.h"

namespace {

// The most of a record file read, and of a firmware file digested (TI-Text
// of a 64 KB flash is far below it).
constexpr size_t kRecordFileLimit = size_t{1} << 30;
constexpr size_t kFirmwareFileLimit = size_t{16} << 20;

}  // namespace

int32_t CheckRecordFile(const std::string& path) { return CheckAppendable(path); }

int32_t AppendRunRecord(const std::string& path, const RunRecord& record) {
  const RecordFormat format = RecordFormatFor(path);
  // The head goes along with each append, because this function does not look whether the file is
  // empty.
  return AppendLineLocked(path, RecordFileHead(format), RecordLine(record, format));
}

int32_t ReadRunRecords(const std::string& path, std::vector<RunRecord>* records, size_t* skipped) {
  std::string content;
  const int32_t read = ReadFileLocked(path, kRecordFileLimit, &content);
  // On failure `records` and `skipped` keep their old contents.
  if (read < 0) return read;
  *records = ParseRecords(content, RecordFormatFor(path), skipped);
  return 0;
}

int32_t RecordedFirmwareOf(const std::string& firmwareFile, RecordedFirmware* firmware) {
  if (firmwareFile.empty()) {
    const BuiltInImage& image = EmbeddedFirmwareImage();
    firmware->name = kBuiltInFirmwareName;
    return Sha256Digest(std::string_view(image.text, image.length), &firmware->sha256);
  }
  std::string content;
  // A file that cannot be read leaves `firmware` untouched.
  if (const int32_t read = ReadRegularFileHead(firmwareFile, kFirmwareFileLimit, &content); read < 0) return read;
  firmware->name = FileNameOf(firmwareFile);
  return Sha256Digest(content, &firmware->sha256);
}

bool RecordPicked(const RunRecord& record, const RecordPick& pick) {
  if (!pick.serialNumber.empty() && record.serialNumber != pick.serialNumber &&
      record.newSerialNumber != pick.serialNumber) {
    return false;
  }
  if (!pick.sinceGiven) return true;
  int64_t ended = 0;
  // The limit itself is included. A record whose time cannot be parsed is picked only when no
  // start is given.
  return ParseIsoTime(record.time, &ended) && ended >= pick.since;
}
