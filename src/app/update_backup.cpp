// The run's care for a backup file an earlier run left: kept aside before
// the capture, forgotten when the capture holds the same settings, and
// otherwise named to the user.
#include <unistd.h>

#include <cstring>

#include "backup_keeping.h"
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
    unlink(keptBackupFile_.c_str());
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
