// The run's care for a backup file an earlier run left: kept aside before
// the capture, forgotten when the capture holds the same settings, and
// otherwise named to the user.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "backup_keeping.h"
#include "files.h"
#include "port_backups.h"
#include "update_steps.h"

int32_t UpdateRun::KeepEarlierBackup() {
  outcome_.keptBackupFile.clear();
  const int32_t r = KeepBackupFile(settingsFile_, &outcome_.keptBackupFile);
  if (r >= 0) return 1;
  tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not keep the earlier settings file %s (error %d)",
                      settingsFile_.c_str(), static_cast<int>(r));
  Tell("The " + caption_ + " could not keep the settings file an earlier update of your " +
           name_ + " left:\n" + settingsFile_ + "\n(" + std::strerror(-r) +
           ").\n\nPlease move that file to a safe place and try again.",
       "Settings Error", MessageKind::kError);
  return r;
}

void UpdateRun::TellKeptBackup() {
  if (outcome_.keptBackupFile.empty()) return;
  if (SameSettingsFiles(outcome_.keptBackupFile, settingsFile_, tools_.session.credentials)) {
    RemoveFile(outcome_.keptBackupFile);
    outcome_.keptBackupFile.clear();
    return;
  }
  tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Kept the settings file of an earlier update as %s",
                      outcome_.keptBackupFile.c_str());
  Tell("An earlier update of your " + name_ + " did not finish and left its settings file.\n" +
           "It was kept as:\n" + outcome_.keptBackupFile + "\n\n" +
           "If the settings of your " + name_ + " are not as they were after this update,\n" +
           "restore them from that file.",
       "Earlier Settings Kept", MessageKind::kInformation);
}

int32_t UpdateRun::NameBackupAfterInstrument() {
  const std::string captured = settingsFile_;
  const std::string named = SerialBackupFileName(request_.dataFolder, name_, outcome_.serialNumber);
  // The name is claimed by recording it first; an instrument on another
  // port with the same serial number (claimed at the same time, or left by
  // its failed run) keeps both captures under their ports' names instead.
  bool shared = false;
  if (!outcome_.serialNumber.empty() && RecordPortBackup(PortRecord(), named) == 1) {
    shared = BackupRecordedForAnotherPort(request_.dataFolder, name_, PortRecord(), named);
    if (shared) {
      tools_.log.LogPrint(kLogFailure, kUpdaterLogTag,
                          "Another port's instrument has the serial number %s: the settings file keeps the name %s",
                           outcome_.serialNumber.c_str(), captured.c_str());
    }
  }
  if (!outcome_.serialNumber.empty() && !shared) {
    settingsFile_ = named;
    const int32_t kept = KeepEarlierBackup();
    if (kept < 0) return kept;
    if (const int32_t error = MoveFileOver(captured, settingsFile_); error < 0) {
      tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not name the settings file %s after %s (error %d)",
                          captured.c_str(), settingsFile_.c_str(), static_cast<int>(error));
      Tell("The " + caption_ + " could not keep the settings of your " + name_ +
               " in the file\n" + settingsFile_ + "\n(" + std::strerror(-error) +
               ").\n\nPlease check the data folder and try again.",
           "Settings Error", MessageKind::kError);
      return error;
    }
  }
  const int32_t recorded = RecordPortBackup(PortRecord(), settingsFile_);
  if (recorded < 0) {
    // The backup itself is safe; only a later run that finds the loader
    // already running would miss it.
    tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not record the settings file %s for port %s (error %d)",
                        settingsFile_.c_str(), request_.portName.c_str(), static_cast<int>(recorded));
  }
  return 1;
}
