// The steps of one update run, shared by the files that hold them: the
// first phase (update_run.cpp), the second (update_phase2.cpp) and the care
// for backup files (update_backup.cpp).
#pragma once

#include "update_run.h"

class UpdateRun {
 public:
  UpdateRun(const UpdateRequest& request, const UpdateTools& tools, UpdateObserver& observer);
  ~UpdateRun();
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  UpdateOutcome Run();

 private:
  // Phase 1: connect, identify, check, save the settings.
  int32_t UpdatePhase1();
  // Phase 2: loader, erase, upload, restart, check, restore.
  int32_t UpdatePhase2();
  bool CheckHardwareRevision();
  bool CheckFirmwareRange();
  bool LoaderProgress(char kind);
  void ShowCalibrationNotice(int type);
  // The message of a failed connection, by its code.
  std::string ConnectionErrorText(int32_t code, LineOpenFailure failure) const;
  std::string LoaderErrorText(int32_t code) const;
  // Saves the settings (phase 1's last step); returns 1 or the run's result.
  int32_t SaveSettings();
  // Keeps a backup file an earlier run left, before a capture replaces it:
  // 1, or a negated errno after telling the user.
  int32_t KeepEarlierBackup();
  // After the capture: forgets the kept file when the capture holds the same
  // settings, else tells the user where it is.
  void TellKeptBackup();
  // Of several ports: the capture is named after the instrument's serial
  // number (an earlier backup of that name kept aside first) and recorded
  // for the port. 1, or a negated errno after telling the user.
  int32_t NameBackupAfterInstrument();
  // The record of which backup belongs to the run's port (port_backups.h).
  std::string PortRecord() const;
  // The end of a run that succeeded: the notices, the time, the backup file.
  void Finish();

  void Tell(const std::string& text, const std::string& title, MessageKind kind);
  void Status(const std::string& text) { observer_.Status(text); }
  void Progress(int32_t position);
  void StepProgress(int32_t amount) { Progress(progress_ + amount); }
  // True when the user asked the run to stop and it still may.
  bool StopRequested() const { return observer_.StopAsked() && !pastLoader_; }

  const UpdateRequest& request_;
  const UpdateTools& tools_;
  UpdateObserver& observer_;
  const std::string& name_;
  const std::string& caption_;
  UpdateOutcome outcome_;
  InstrumentIdentity& identity_;
  std::string& settingsFile_;
  int32_t progress_ = 0;
  float uploadIncrement_ = 0.0f;
  float uploadProgress_ = 0.0f;
  // Past the loader: the run finishes what it started even when asked to stop.
  bool pastLoader_ = false;
  // The settings could not be read and the user chose to go on without them.
  bool settingsNotRetrieved_ = false;
  // The run's restore failed: its backup file is the only full copy left.
  bool restoreFailed_ = false;
};
