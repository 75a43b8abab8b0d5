// The run's journal: the port held for the whole run, each step marked on
// the disk before it changes the instrument, and what the journal of the
// last run on the port tells a new one: whose backup goes back into an
// instrument found in its loader, and where an update that stopped after the
// erase began continues.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "backup_listing.h"
#include "data_folder.h"
#include "file_lock.h"
#include "files.h"
#include "iso_time.h"
#include "port_backups.h"
#include "settings_file_shared.h"
#include "update_steps.h"

namespace {

bool onDisk(const std::string& path) {
  uint64_t size = 0;
  return !path.empty() && FileSize(path, &size) == 0;
}

// A journal that tells of changes on the instrument the run did not finish.
bool unfinished(const RunJournal& journal) {
  return journal.step >= JournalStep::kLoaderStarted && journal.step != JournalStep::kDone;
}

}  // namespace

int32_t UpdateRun::HoldPort() {
  const std::string lockFile = PortLockFileName(request_.dataFolder, name_, request_.portName);
  const int32_t r = TakeFileLock(lockFile, &portLock_);
  if (r == 1) return 1;
  if (r == 0) {
    tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Another update holds port %s", request_.portName.c_str());
    Tell(ConnectionErrorText(kUpdateNoConnection, LineOpenFailure::InUse), "Connection Error", MessageKind::kError);
    return kUpdateNoConnection;
  }
  tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not write the file %s (error %d)", lockFile.c_str(),
                      static_cast<int>(r));
  Tell("The " + caption_ + " cannot write to its data folder:\n" + lockFile + "\n(" + std::strerror(-r) +
           ").\n\nNothing was changed on your " + name_ +
           ".\nPlease free space in that folder or make it writable, and try again.",
       "Settings Error", MessageKind::kError);
  return kUpdateBackupNotWritten;
}

int32_t UpdateRun::Mark(JournalStep step) {
  // A restore the instrument did not take leaves the journal before
  // "settings restored": the next run on the port continues at the restore,
  // from the same backup.
  if (step >= JournalStep::kSettingsRestored && restoreToRetry_) return 1;
  // The first mark of a run takes the port's journal: one of another
  // instrument that did not finish is set aside, not overwritten.
  if (journal_.port.empty()) SetAsideForeignJournal();
  journal_.backupFile = settingsFile_;
  if (!outcome_.serialNumber.empty()) journal_.serialNumber = outcome_.serialNumber;
  journal_.type = identity_.type;
  journal_.adapter = request_.portAdapter;
  journal_.port = request_.portName;
  if (journal_.time.empty()) journal_.time = IsoUtcText(std::time(nullptr));
  journal_.step = step;
  const int32_t r = WriteRunJournal(journalFile_, journal_);
  if (r >= 0) return 1;
  tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not write the journal %s at \"%s\" (error %d)",
                      journalFile_.c_str(), JournalStepName(step), static_cast<int>(r));
  // Once the flash is being erased the run finishes its work: stopping
  // would leave the instrument without firmware.
  if (step > JournalStep::kEraseBegun) return 1;
  Tell("The " + caption_ + " cannot write to its data folder:\n" + journalFile_ + "\n(" + std::strerror(-r) +
           ").\n\nNothing more was changed on your " + name_ +
           ".\nPlease free space in that folder or make it writable, and try again.",
       "Settings Error", MessageKind::kError);
  return kUpdateBackupNotWritten;
}

void UpdateRun::SetAsideForeignJournal() {
  RunJournal earlier;
  if (!ReadRunJournal(journalFile_, &earlier) || !unfinished(earlier)) return;
  if (earlier.serialNumber == outcome_.serialNumber && earlier.backupFile == settingsFile_) return;
  const std::string aside = AsideJournalFileName(journalFile_, earlier.serialNumber);
  const int32_t moved = MoveFileOver(journalFile_, aside);
  tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "The journal of the unfinished update of %s on port %s: %s%s",
                      earlier.serialNumber.empty() ? "an instrument without serial number"
                                                   : earlier.serialNumber.c_str(),
                      request_.portName.c_str(), moved >= 0 ? "set aside as " : "could not be set aside as ",
                      aside.c_str());
}

std::optional<JournalFile> UpdateRun::BoundJournal() const {
  std::optional<JournalFile> bound;
  for (const JournalFile& found : JournalsIn(request_.dataFolder, name_)) {
    if (found.aside || !unfinished(found.journal) || !onDisk(found.journal.backupFile)) continue;
    // An earlier build's record of this port names its backup alone.
    const bool earlierRecord =
        found.path == journalFile_ && found.journal.port.empty() && found.journal.adapter.empty();
    if (!earlierRecord && !JournalBoundTo(found.journal, request_.portName, request_.portAdapter)) continue;
    if (found.path == journalFile_) return found;
    if (!bound) bound = found;
  }
  return bound;
}

void UpdateRun::AdoptJournal(const JournalFile& found) {
  journal_ = found.journal;
  settingsFile_ = found.journal.backupFile;
  outcome_.serialNumber = found.journal.serialNumber;
  outcome_.resumed = true;
  // A port renumbered since: the journal follows the adapter to its new
  // name, and one of another instrument there is set aside first.
  if (found.path != journalFile_) {
    SetAsideForeignJournal();
    MoveFileOver(found.path, journalFile_);
  }
  const std::string serial = journal_.serialNumber.empty() ? "without serial number" : journal_.serialNumber;
  tools_.log.LogPrint(kLogMilestone, kUpdaterLogTag,
                      "Continuing the update of %s %s that stopped at \"%s\": its settings from %s (saved %s)",
                      name_.c_str(), serial.c_str(), JournalStepName(journal_.step), settingsFile_.c_str(),
                      journal_.time.c_str());
  Status("Continuing the update of " + name_ + " " + serial + " (settings saved " + journal_.time + ")...");
}

int32_t UpdateRun::ResumePoint(const std::string& serialNumber) {
  const std::optional<JournalFile> bound = BoundJournal();
  if (!bound) return 0;
  const RunJournal& last = bound->journal;
  if (last.step < JournalStep::kEraseBegun || last.step >= JournalStep::kSettingsRestored) return 0;
  // Another instrument with settings of its own: a whole update.
  if (!serialNumber.empty() && serialNumber != last.serialNumber) return 0;
  AdoptJournal(*bound);
  // The capture read the erased values: the restore reads the backup.
  tools_.session.ForgetSettings();
  const bool newFirmwareRuns = last.step >= JournalStep::kImageWritten && identity_.version == request_.imageVersion;
  return newFirmwareRuns ? kResumeAtRestore : kResumeAtLoader;
}

int32_t UpdateRun::ChooseBackupForLoader() {
  if (!request_.restoreFrom.empty()) return TakeGivenBackup();
  if (const std::optional<JournalFile> bound = BoundJournal()) {
    AdoptJournal(*bound);
    return 1;
  }
  // Backups no journal binds to this port: the plain name an earlier build
  // used, and those of other ports' unfinished runs.
  std::vector<std::string> candidates;
  const std::string plain = SettingsFileIn(request_.dataFolder, name_);
  if (onDisk(plain)) candidates.push_back(plain);
  for (const JournalFile& found : JournalsIn(request_.dataFolder, name_)) {
    const std::string& backup = found.journal.backupFile;
    if (!unfinished(found.journal) || !onDisk(backup)) continue;
    if (std::find(candidates.begin(), candidates.end(), backup) == candidates.end()) candidates.push_back(backup);
  }
  settingsFile_ = PortBackupFileName(request_.dataFolder, name_, request_.portName);
  if (candidates.empty()) return 1;

  for (const std::string& candidate : candidates) {
    BackupSummary summary;
    if (!ReadBackupSummary(candidate, &summary)) continue;
    const std::string text =
        "The firmware loader of the " + name_ + " on Comm Port \"" + request_.portText +
        "\" is running: an earlier update of it did not finish, and no settings backup is bound to this port.\n\n" +
        "This backup was found:\n" + candidate + "\n(" + name_ + " " + BackupDescription(summary) + ")\n\n" +
        "Click OK only if it is the backup of this " + name_ +
        ": its settings are written back after the update.\nClick CANCEL to look at the next backup, if any.";
    if (observer_.AskUnboundBackup(text, "Settings Backup Found") != AskAnswer::kOk) continue;
    settingsFile_ = candidate;
    outcome_.serialNumber = summary.serialNumber;
    tools_.log.LogPrint(kLogMilestone, kUpdaterLogTag, "The user chose the settings file %s for port %s",
                        candidate.c_str(), request_.portName.c_str());
    return 1;
  }

  outcome_.unboundBackups = candidates;
  std::string list;
  for (const std::string& candidate : candidates) list += candidate + "\n";
  const std::string way =
      request_.frontEnd == FrontEnd::kConsole
          ? "To complete the update with one of them, run:\norvabsl-cli update --port " + request_.portName +
                " --restore-from FILE"
          : "To complete the update, press Start again and click OK for the backup of this " + name_ + ".";
  Tell("Nothing was changed on your " + name_ + ": its firmware loader is still running.\n\n" +
           "These settings backups are not bound to Comm Port \"" + request_.portText + "\":\n" + list + "\n" + way,
       "Settings Backup Not Chosen", MessageKind::kWarning);
  return kUpdateBackupNotChosen;
}

int32_t UpdateRun::TakeGivenBackup() {
  const std::string& given = request_.restoreFrom;
  // The file is read as the restore will read it, by the instrument's kind,
  // before anything is erased.
  const int32_t r = CheckBackupFits(given, identity_, tools_.session.credentials);
  if (r < 0) {
    tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "The settings file %s cannot be restored (error %d)",
                        given.c_str(), static_cast<int>(r));
    Tell(BackupMisfitText(given, name_, r), "Settings Error", MessageKind::kError);
    return r;
  }
  BackupSummary summary;
  if (ReadBackupSummary(given, &summary)) outcome_.serialNumber = summary.serialNumber;
  // The run works with a copy of its own in the data folder, which its
  // journal can name: the user's file stays as it is, wherever it is.
  std::string content;
  const int32_t read = ReadFileHead(given, kLargestSettingsFile, &content);
  const std::string copy = outcome_.serialNumber.empty()
                               ? PortBackupFileName(request_.dataFolder, name_, request_.portName)
                               : SerialBackupFileName(request_.dataFolder, name_, outcome_.serialNumber);
  if (copy != given) {
    if (const int32_t kept = KeepEarlierBackup(copy); kept < 0) return kept;
    const int32_t written = read < 0 ? read : ReplaceFileContent(copy, content);
    if (written < 0) return TellBackupNotWritten(copy, SettingsFileError(-written));
  }
  settingsFile_ = copy;
  TellKeptBackup();
  return Mark(JournalStep::kCaptured);
}

void UpdateRun::ForgetJournal() {
  Mark(JournalStep::kDone);
  // Another port's journal of this instrument (it moved ports while in its
  // loader) is done with it.
  for (const JournalFile& found : JournalsIn(request_.dataFolder, name_)) {
    if (found.path != journalFile_ && found.journal.backupFile == settingsFile_) RemoveFile(found.path);
  }
  // The run's own backup is done, unless the user is to restore from it.
  if (!restoreFailed_) RemoveFile(settingsFile_);
  RemoveFile(journalFile_);
}
