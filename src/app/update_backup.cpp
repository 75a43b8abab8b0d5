// The run's care for a backup file an earlier run left: kept aside before
// the capture, forgotten when the capture holds the same settings, and
// otherwise named to the user.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "backup_keeping.h"
#include "files.h"
#include "port_backups.h"
#include "updater_app.h"

int32_t UpdaterApp::KeepEarlierBackup() {
  keptBackupFile_.clear();
  const int32_t r = KeepBackupFile(state_.settingsFileName, &keptBackupFile_);
  if (r >= 0) return 1;
  state_.log->LogPrint(kLogFailure, "OrvaBSL frmMain", "Could not keep the earlier settings file %s (error %d)",
                       state_.settingsFileName.c_str(), static_cast<int>(r));
  ErrorOK("The " + window_.Caption() + " could not keep the settings file an earlier update of your " +
              state_.instrumentName + " left:\n" + state_.settingsFileName + "\n(" + std::strerror(-r) +
              ").\n\nPlease move that file to a safe place and try again.",
          "Settings Error", MessageKind::kError);
  return r;
}

void UpdaterApp::TellKeptBackup() {
  if (keptBackupFile_.empty()) return;
  if (SameSettingsFiles(keptBackupFile_, state_.settingsFileName, state_.protocol->credentials)) {
    RemoveFile(keptBackupFile_);
    keptBackupFile_.clear();
    return;
  }
  state_.log->LogPrint(kLogFailure, "OrvaBSL frmMain", "Kept the settings file of an earlier update as %s",
                       keptBackupFile_.c_str());
  ErrorOK("An earlier update of your " + state_.instrumentName + " did not finish and left its settings file.\n" +
              "It was kept as:\n" + keptBackupFile_ + "\n\n" +
              "If the settings of your " + state_.instrumentName + " are not as they were after this update,\n" +
              "restore them from that file.",
          "Earlier Settings Kept", MessageKind::kInformation);
}

std::string UpdaterApp::PortRecord() const {
  return PortRecordFileName(state_.dataFolder, state_.instrumentName, state_.portName);
}

int32_t UpdaterApp::NameBackupAfterInstrument() {
  const std::string captured = state_.settingsFileName;
  const std::string named = SerialBackupFileName(state_.dataFolder, state_.instrumentName, serialNumber_);
  // The name is claimed by recording it first; an instrument on another
  // port with the same serial number (claimed at the same time, or left by
  // its failed run) keeps both captures under their ports' names instead.
  bool shared = false;
  if (!serialNumber_.empty() && RecordPortBackup(PortRecord(), named) == 1) {
    shared = BackupRecordedForAnotherPort(state_.dataFolder, state_.instrumentName, PortRecord(), named);
    if (shared) {
      state_.log->LogPrint(kLogFailure, "OrvaBSL frmMain",
                           "Another port's instrument has the serial number %s: the settings file keeps the name %s",
                           serialNumber_.c_str(), captured.c_str());
    }
  }
  if (!serialNumber_.empty() && !shared) {
    state_.settingsFileName = named;
    const int32_t kept = KeepEarlierBackup();
    if (kept < 0) return kept;
    if (const int32_t error = MoveFileOver(captured, state_.settingsFileName); error < 0) {
      state_.log->LogPrint(kLogFailure, "OrvaBSL frmMain", "Could not name the settings file %s after %s (error %d)",
                           captured.c_str(), state_.settingsFileName.c_str(), static_cast<int>(error));
      ErrorOK("The " + window_.Caption() + " could not keep the settings of your " + state_.instrumentName +
                  " in the file\n" + state_.settingsFileName + "\n(" + std::strerror(-error) +
                  ").\n\nPlease check the data folder and try again.",
              "Settings Error", MessageKind::kError);
      return error;
    }
  }
  const int32_t recorded = RecordPortBackup(PortRecord(), state_.settingsFileName);
  if (recorded < 0) {
    // The backup itself is safe; only a later run that finds the loader
    // already running would miss it.
    state_.log->LogPrint(kLogFailure, "OrvaBSL frmMain", "Could not record the settings file %s for port %s (error %d)",
                         state_.settingsFileName.c_str(), state_.portName.c_str(), static_cast<int>(recorded));
  }
  return 1;
}
