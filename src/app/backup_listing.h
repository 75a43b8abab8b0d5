// The settings backups in the data folder as the user picks one: the
// instrument each is of, its serial number and when it was made.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "instrument_types.h"

class CredentialBox;

struct BackupSummary {
  std::string path;
  std::string typeCode;      // the file's "type" line ("HR")
  std::string serialNumber;  // "" when the file holds none
  std::time_t madeAt = 0;    // when the file was last written
};

// Reads the summary of the settings file at `path`: false when it is no
// settings file (no header, or larger than any).
bool ReadBackupSummary(const std::string& path, BackupSummary* summary);

// The backups of instrument `name` in `folder` (the plain one, the runs'
// own and those kept aside), newest first.
std::vector<BackupSummary> BackupsIn(const std::string& folder, const std::string& name);

// Reads the backup at `path` as a restore to `identity` would, before
// anything is changed on the instrument: 1, or the reader's code (-30: the
// settings of another kind of instrument).
int32_t CheckBackupFits(const std::string& path, const InstrumentIdentity& identity, const CredentialBox& box);

// The box text of a backup that CheckBackupFits refused with `code`.
std::string BackupMisfitText(const std::string& path, const std::string& name, int32_t code);

// `when` in local time as the boxes show it: "2026-12-18 10:20".
std::string BackupTimeText(std::time_t when);

// "HR-00417, saved 2026-12-18 10:20" (without the serial number when the
// file holds none).
std::string BackupDescription(const BackupSummary& summary);
