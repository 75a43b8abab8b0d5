// Keeping the settings backup file an earlier run left behind. A run that
// failed after the instrument was erased leaves the only copy of its
// settings there; the next run's capture would read factory values and
// overwrite it, so it is moved aside under a name with its time first.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class CredentialBox;

// "<path without .txt>.<local time as YYYY-MM-DDTHH-MM-SS>.txt";
// "HandRead.settings.txt" at 10:20:00 becomes
// "HandRead.settings.2026-12-15T10-20-00.txt".
std::string KeptBackupName(const std::string& path, time_t when);

// Moves the file at `path` to KeptBackupName(path, its modification time),
// adding "-2", "-3", ... before ".txt" while that name is taken: no file is
// ever overwritten. Returns 1 (*kept is the new path), 0 when there is no
// file at `path`, or the negated errno.
int32_t KeepBackupFile(const std::string& path, std::string* kept);

// True when the two settings files hold the same lines once the sealed
// values in them are opened (each sealing differs, the secret does not).
bool SameSettingsFiles(const std::string& first, const std::string& second, CredentialBox& box);
