// The steps of one update run, shared by the files that hold them: the
// first phase (update_run.cpp), the second (update_phase2.cpp), the care for
// backup files (update_backup.cpp) and the run's journal (update_journal.cpp).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "file_lock.h"
#include "loader_sequence.h"
#include "run_journal.h"
#include "update_run.h"

class UpdateRun {
 public:
  UpdateRun(const UpdateRequest& request, const UpdateTools& tools, UpdateObserver& observer);
  ~UpdateRun();
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  UpdateOutcome Run();

  // One row of the second phase: the journal's mark written before the row
  // changes the instrument (none: the row keeps the last mark), and the
  // row's work, which returns 1 to go on or the run's result.
  struct Phase2Row {
    std::optional<JournalStep> mark;
    int32_t (UpdateRun::*work)();
  };

 private:
  // The rows of the second phase, in their order.
  static const Phase2Row kPhase2[];

  // Phase 1: connect, identify, check, save the settings.
  int32_t UpdatePhase1();
  // Phase 2 from its row `from` on: loader, erase, upload, restart, check,
  // restore.
  int32_t UpdatePhase2(int32_t (UpdateRun::*from)());
  // The rows of phase 2 (update_phase2.cpp).
  int32_t StartLoader();
  int32_t RunLoader();
  int32_t Reconnect();
  int32_t CheckNewFirmware();
  int32_t RestoreSettings();
  int32_t SetClock();
  int32_t EraseOldData();
  int32_t Conclude();

  bool CheckHardwareRevision();
  bool CheckFirmwareRange();
  bool LoaderProgress(char kind);
  void ShowCalibrationNotice(int type);
  // The message of a failed connection, by its code.
  std::string ConnectionErrorText(int32_t code, LineOpenFailure failure) const;
  std::string LoaderErrorText(int32_t code) const;
  // Saves the settings (phase 1's last step); returns 1, kResumeAtRestore
  // or kResumeAtLoader (update_journal.cpp) or the run's result.
  int32_t SaveSettings();

  // ---- Backup files (update_backup.cpp)
  // Keeps a backup file an earlier run left at `path`, before the run's
  // capture takes its name: 1, or a negated errno after telling the user.
  int32_t KeepEarlierBackup(const std::string& path);
  // After the capture: forgets the kept file when the capture holds the same
  // settings, else tells the user where it is.
  void TellKeptBackup();
  // Names the capture after the instrument's serial number (the port's name
  // for an instrument without one, or when another port's instrument has the
  // same serial number), an earlier backup of that name kept aside first.
  // 1, or a negated errno after telling the user.
  int32_t NameBackupAfterInstrument(const std::string& captured);
  // The capture read the settings but could not write them: the run stops.
  int32_t TellBackupNotWritten(const std::string& path, int32_t code);
  // The sentence that tells the user how this front end restores a file.
  std::string RestoreAdvice(const std::string& file) const;

  // ---- The run's journal (update_journal.cpp)
  // Takes the port's lock for the run: 1, or the run's result after telling
  // the user (another updater runs on the port; the data folder cannot be
  // written).
  int32_t HoldPort();
  // Writes the journal with `step` before the step's effect: 1, or a negated
  // errno. Up to the erase a failure stops the run (after telling the user);
  // later it is logged and the run finishes its work.
  int32_t Mark(JournalStep step);
  // The loader runs: the backup bound to the port, the one the user gave,
  // or one the user chose. 1, or the run's result.
  int32_t ChooseBackupForLoader();
  // The firmware runs and its settings were captured with `serialNumber`
  // ("" when none): where to continue an update the last run on the port
  // left after the erase began (kResumeAtRestore, kResumeAtLoader), or 0 to
  // run a whole update.
  int32_t ResumePoint(const std::string& serialNumber);
  // The main journal bound to the run's port and adapter, between "loader
  // started" and "done", whose backup is on the disk.
  std::optional<JournalFile> BoundJournal() const;
  // Takes `found` as the run's own journal (moved to the port's name).
  void AdoptJournal(const JournalFile& found);
  // A journal of another instrument on the run's port is set aside.
  void SetAsideForeignJournal();
  // The backup the user gave (--restore-from): checked against the kind of
  // instrument before anything is erased. 1, or the run's result.
  int32_t TakeGivenBackup();
  // After a success: the journal marked done, then the backup (unless the
  // user is to restore from it) and the journal removed.
  void ForgetJournal();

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
  // ... and the next run on the port tries the restore again.
  bool restoreToRetry_ = false;
  // The port's journal and lock, and what the journal holds.
  const std::string journalFile_;
  RunJournal journal_;
  std::unique_ptr<HeldFileLock> portLock_;
};

// Where SaveSettings tells the run to continue an unfinished update.
enum : int32_t {
  kResumeAtLoader = 2,   // the old firmware runs: the whole second phase
  kResumeAtRestore = 3,  // the new firmware runs: its check and the restore
};
