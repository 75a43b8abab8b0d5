// The production record's file: checked before a run touches an instrument,
// one record appended whole per finished run (locked, synced), and read back
// with the records a user asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run_record.h"

// Whether records can be appended to `path` (made empty when missing): 0, or
// a negated system error number.
int32_t CheckRecordFile(const std::string& path);

// Appends `record` in the file's format (its head first when the file is
// empty), on the disk when it returns: 0 or a negated system error number.
int32_t AppendRunRecord(const std::string& path, const RunRecord& record);

// The records of `path` in `records`, skipping lines that are no whole
// record (counted in `skipped` when given): 0 or a negated system error
// number.
int32_t ReadRunRecords(const std::string& path, std::vector<RunRecord>* records, size_t* skipped = nullptr);

// How a record names the firmware a run loads.
struct RecordedFirmware {
  std::string name;    // the file's name without its folder, or kBuiltInFirmwareName
  std::string sha256;  // the digest of the file's bytes, or of the built-in image's text
};

// The firmware of `firmwareFile`, or the built-in image when it is empty:
// 0, or a negated system error number when the file cannot be read.
int32_t RecordedFirmwareOf(const std::string& firmwareFile, RecordedFirmware* firmware);

// The records a user asks for: ended at or after `since` (seconds since
// 1970, universal time) when `sinceGiven`, and of the instrument whose serial
// number (before or after the run) is `serialNumber` when it is not empty.
struct RecordPick {
  bool sinceGiven = false;
  int64_t since = 0;
  std::string serialNumber;
};
bool RecordPicked(const RunRecord& record, const RecordPick& pick);
