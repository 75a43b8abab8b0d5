// The run's care for its backup file: the capture named after the
// instrument, a backup an earlier run left kept aside before the capture
// takes its name (forgotten when the capture holds the same settings, and
// otherwise named to the user), and a backup that cannot be written.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "backup_keeping.h"
#include "credential_box.h"
#include "files.h"
#include "port_backups.h"
#include "protocol_codes.h"
#include "update_steps.h"

namespace {

// The system's reason for a failed settings file, from its code.
std::string fileFailureReason(int32_t code, const CredentialBox& box) {
  // The damaged key is the one case whose text needs the key's path; the next three stand for
  // fixed system errors.
  switch (code) {
    case kCredentialDamagedKey: return CredentialFailureText(code, box.keyPath());
    case kProtocolFileMissing: return std::strerror(ENOENT);
    case kProtocolFileAccessDenied: return std::strerror(EACCES);
    case kProtocolFileBadHandle: return std::strerror(EBADF);
    default: break;
  }
  // System errors are coded downwards from kProtocolFileSystemError, so the subtraction gives the
  // errno back: kProtocolFileSystemError - 13 becomes 13, which strerror puts into words. Codes
  // above that base that were not matched earlier show as a bare number.
  if (code <= kProtocolFileSystemError) return std::strerror(kProtocolFileSystemError - code);
  return "error " + std::to_string(code);
}

}  // namespace

std::string UpdateRun::RestoreAdvice(const std::string& file) const {
  if (request_.frontEnd == FrontEnd::kConsole) {
    // The file name is quoted so that a path with spaces stays one argument.
    return "To restore them, run:\norvabsl-cli settings restore --port " + request_.portName + " --in \"" + file +
           "\"";
  }
  return "To restore them, choose File > Restore Settings from Backup... and pick that file.";
}

int32_t UpdateRun::KeepEarlierBackup(const std::string& path) {
  // Cleared first, so that TellKeptBackup speaks only of a file this call set aside. An empty name
  // afterwards means there is nothing to tell.
  outcome_.keptBackupFile.clear();
  const int32_t r = KeepBackupFile(path, &outcome_.keptBackupFile);
  if (r >= 0) return 1;
  tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not keep the earlier settings file %s (error %d)",
                      path.c_str(), static_cast<int>(r));
  Tell("The " + caption_ + " could not keep the settings file an earlier update of your " + name_ + " left:\n" +
           path + "\n(" + std::strerror(-r) + ").\n\nPlease move that file to a safe place and try again.",
       "Settings Error", MessageKind::kError);
  // The negated error number goes back to the caller, which must stop there: going on would write
  // over the earlier backup.
  return r;
}

void UpdateRun::TellKeptBackup() {
  if (outcome_.keptBackupFile.empty()) return;
  // settingsFile_ must already hold the new settings here, since the kept file is compared with
  // it. When both hold the same settings, the kept copy is removed and its name cleared, so the
  // outcome does not point to a deleted file.
  if (SameSettingsFiles(outcome_.keptBackupFile, settingsFile_, tools_.session.credentials)) {
    RemoveFile(outcome_.keptBackupFile);
    outcome_.keptBackupFile.clear();
    return;
  }
  tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Kept the settings file of an earlier update as %s",
                      outcome_.keptBackupFile.c_str());
  Tell("An earlier update of your " + name_ + " did not finish and left its settings file.\n" +
           "It was kept as:\n" + outcome_.keptBackupFile + "\n\n" + "If the settings of your " + name_ +
           " are not as they were after this update,\nrestore them from that file.\n" +
           RestoreAdvice(outcome_.keptBackupFile),
       "Earlier Settings Kept", MessageKind::kInformation);
}

// Settles the final name of the `captured` file, moves the file there and journals it. The serial
// number names it when there is one, as it stays with the instrument when the port changes;
// otherwise the port does. A negative return means the capture did not get its name or the journal
// could not be written.
int32_t UpdateRun::NameBackupAfterInstrument(const std::string& captured) {
  const std::string portNamed = PortBackupFileName(request_.dataFolder, name_, request_.portName);
  settingsFile_ = outcome_.serialNumber.empty()
                      ? portNamed
                      : SerialBackupFileName(request_.dataFolder, name_, outcome_.serialNumber);
  // The name is claimed by journaling it first; an instrument on another
  // port with the same serial number (claimed at the same time, or left by
  // its failed run) keeps both captures under their ports' names instead.
  if (settingsFile_ != portNamed) {
    // Each run writes its claim before it looks at the others', so of two runs claiming the same
    // name at once, at least one sees the other and gives way. Looking first would let both find
    // the name free.
    if (const int32_t marked = Mark(JournalStep::kCaptured); marked < 0) return marked;
    for (const JournalFile& other : JournalsIn(request_.dataFolder, name_)) {
      // Only a finished journal frees the name: one left at any earlier step still counts, even if
      // its run never reached the loader. This run's own journal, just marked, has to be skipped
      // or it would always find itself.
      if (other.path == journalFile_ || other.aside || other.journal.step == JournalStep::kDone ||
          other.journal.backupFile != settingsFile_) {
        continue;
      }
      tools_.log.LogPrint(kLogFailure, kUpdaterLogTag,
                          "Another port's instrument has the serial number %s: the settings file keeps the name %s",
                          outcome_.serialNumber.c_str(), portNamed.c_str());
      settingsFile_ = portNamed;
      break;
    }
  }
  // The name is final from here on. The earlier file has to leave it before the move below, which
  // would replace it.
  if (const int32_t kept = KeepEarlierBackup(settingsFile_); kept < 0) return kept;
  if (const int32_t error = MoveFileOver(captured, settingsFile_); error < 0) {
    tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not name the settings file %s after %s (error %d)",
                        captured.c_str(), settingsFile_.c_str(), static_cast<int>(error));
    Tell("The " + caption_ + " could not keep the settings of your " + name_ + " in the file\n" + settingsFile_ +
             "\n(" + std::strerror(-error) + ").\n\nPlease check the data folder and try again.",
         "Settings Error", MessageKind::kError);
    return error;
  }
  // Marked again after the move: the journal now names a file that exists, and carries the port's
  // name if the serial number's was given up above. Without a serial number this is the first mark
  // of the capture.
  return Mark(JournalStep::kCaptured);
}

// Shared by the capture and by the copy of a backup the user gave. The detailed code goes to the
// log and the box, while the caller gets the one result kUpdateBackupNotWritten.
int32_t UpdateRun::TellBackupNotWritten(const std::string& path, int32_t code) {
  // A partly written file must not stay under a backup's name, where a later run could find it and
  // offer it for a restore.
  RemoveFile(path);
  tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Could not write the settings file %s (error %d)", path.c_str(),
                      static_cast<int>(code));
  Tell("The " + caption_ + " read the settings of your " + name_ + " but could not save them in the file\n" +
           path + "\n(" + fileFailureReason(code, tools_.session.credentials) +
           ").\n\nNothing was changed on the instrument.\nPlease free space in that folder or make it writable, "
           "and try again.",
       "Settings Error", MessageKind::kError);
  return kUpdateBackupNotWritten;
}
