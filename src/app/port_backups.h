// The backup files of updates that run on several ports at once. Two
// instruments of one kind must never share a backup file, so each is named
// after its instrument's serial number, and the data folder records which
// backup belongs to which port: a later run on that port that finds the
// loader already running (no serial number can be read then) restores from
// the backup its port's record names.
#pragma once

#include <cstdint>
#include <string>

class Orva_protocol;

// `text` as one part of a file name: letters, digits, '-' and '_' are kept,
// every other byte becomes '_' (an instrument's serial number or a port name
// can never reach another folder or hide the file).
std::string FileNamePart(const std::string& text);

// "<folder>/<name>.<serial number>.settings.txt".
std::string SerialBackupFileName(const std::string& folder, const std::string& name, const std::string& serialNumber);

// "<folder>/<name>.port-<port>.settings.txt": where a capture goes before
// the serial number is known, and stays for an instrument without one.
std::string PortBackupFileName(const std::string& folder, const std::string& name, const std::string& port);

// "<folder>/<name>.port-<port>.backup": the port's record, holding the file
// name of its backup.
std::string PortRecordFileName(const std::string& folder, const std::string& name, const std::string& port);

// Writes the record (through a temporary file, so a reader never sees half
// a record): 1 or the negated errno.
int32_t RecordPortBackup(const std::string& record, const std::string& backupFile);

// The backup the record names, in the record's own folder; "" when there is
// no record or it does not hold a plain file name.
std::string RecordedPortBackup(const std::string& record);

// Whether a record in `folder` of instrument `name` other than `ownRecord`
// names `backupFile`: another port's instrument has the same serial number.
bool BackupRecordedForAnotherPort(const std::string& folder, const std::string& name, const std::string& ownRecord,
                                  const std::string& backupFile);

// Removes the record (nothing when there is none).
void ForgetPortBackup(const std::string& record);

// The serial number the session's last capture read; "" when it read none.
std::string CapturedSerialNumber(const Orva_protocol& session);
