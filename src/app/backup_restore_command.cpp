// File > Restore Settings from Backup...: a settings backup in the data
// folder (one an unfinished update kept, or any run's) written back to the
// instrument on the chosen port, after its kind was checked and, when it is
// another instrument's, after the user agreed.
#include "backup_listing.h"
#include "channel_options.h"
#include "files.h"
#include "port_backups.h"
#include "restore_messages.h"
#include "updater_app.h"

namespace {

constexpr const char* kTitle = "Restore Settings";

}  // namespace

// Works in the order choose, connect, check the kind, log in, compare serial numbers, write. The
// backup is written only by DPRestoreInfo near the end. Once connecting was tried, each way out
// must disconnect and switch the busy cursor off; DPDisconnect gets false on the exits ahead of
// the login step and true on those after it.
void UpdaterApp::RestoreSettingsfromBackup1Click() {
  if (state_.updating) return;
  const std::string& name = state_.instrumentName;
  const std::string caption = window_.Caption();
  const std::vector<BackupSummary> backups = BackupsIn(state_.dataFolder, name);
  if (backups.empty()) {
    ErrorOK("There is no settings backup of a " + name + " in\n" + state_.dataFolder + ".", kTitle,
            MessageKind::kInformation);
    return;
  }
  // Built in the order of the backups, because the index the window returns is used to pick from
  // that list.
  std::vector<std::string> choices;
  for (const BackupSummary& backup : backups) {
    choices.push_back(FileNameOf(backup.path) + "  (" + name + " " + BackupDescription(backup) + ")");
  }
  const int chosen = window_.ChooseBackup(choices);
  // A negative index means nothing was chosen; the range is checked before the cast to an unsigned
  // index.
  if (chosen < 0 || chosen >= static_cast<int>(backups.size())) return;
  const BackupSummary& backup = backups[static_cast<size_t>(chosen)];

  Orva_protocol& session = *state_.protocol;
  window_.BusyCursor(true);
  InstrumentIdentity identity{};
  // The session is shared through the window's state, so settings held from earlier work are
  // dropped before this instrument is read.
  session.ForgetSettings();
  int32_t r = session.DPConnect(state_.portName.c_str(), kBaudCode9600, kDefaultSerialTries, &identity);
  if (r < 0) {
    session.DPDisconnect(false);
    window_.BusyCursor(false);
    ErrorOK("The " + caption + " is unable to connect to your " + name + "\n on Comm Port \"" + PortText() +
                "\".\n\nPlease check your serial cable and Comm Port choice.",
            kTitle, MessageKind::kError);
    return;
  }
  // Checked ahead of the login and capture, so a backup that does not fit ends the command early.
  if (r = CheckBackupFits(backup.path, identity, session.credentials); r < 0) {
    session.DPDisconnect(false);
    window_.BusyCursor(false);
    ErrorOK(BackupMisfitText(backup.path, name, r), kTitle, MessageKind::kError);
    return;
  }
  if (identity.needsLogin) session.DPLogin();
  // The instrument's own serial number, read as an update's capture reads it.
  const std::string captured = CaptureFileName(state_.dataFolder, name, state_.portName);
  // A failed capture gives an empty serial number, just as an instrument without one does.
  const std::string serialNumber =
      session.DPSaveInfo(captured.c_str()) >= 0 ? CapturedSerialNumber(session) : std::string();
  // The capture file served only to learn the serial number, so it goes whether or not the capture
  // succeeded.
  RemoveFile(captured);
  // Must come after CapturedSerialNumber, which reads the number from the session's records; the
  // capture is then dropped before the backup is restored.
  session.ForgetSettings();
  // An empty number from the instrument skips the question, as there is nothing to compare. A
  // backup without a number does not: "HR-1" against "" still asks.
  if (!serialNumber.empty() && serialNumber != backup.serialNumber) {
    // The busy cursor is off while the question waits for the user, and comes back only after OK.
    window_.BusyCursor(false);
    const std::string text = "The " + name + " on Comm Port \"" + PortText() + "\" has the serial number " +
                             serialNumber + ", but the backup\n" + backup.path + "\nis of " +
                             (backup.serialNumber.empty() ? "an instrument without serial number"
                                                          : backup.serialNumber) +
                             ".\n\nClick OK to write that instrument's settings into this one anyway.";
    if (Ask(text, kTitle) != AskAnswer::kOk) {
      session.DPDisconnect(true);
      return;
    }
    window_.BusyCursor(true);
  }
  // The result is kept across the disconnect, since both the log line and the failure text are
  // made from it.
  r = session.DPRestoreInfo(backup.path.c_str(), nullptr);
  session.DPDisconnect(true);
  window_.BusyCursor(false);
  state_.log->LogPrint(kLogFailure, kUpdaterLogTag, "Restored the settings file %s to port %s (result %d)",
                       backup.path.c_str(), state_.portName.c_str(), static_cast<int>(r));
  // An empty text stands for success; otherwise the failure is shown and the closing message is
  // skipped.
  const std::string failure = RestoreFailureText(caption, name, r, session.capturedPartly);
  if (!failure.empty()) {
    ErrorOK(failure, "Settings Error", MessageKind::kError);
    return;
  }
  ErrorOK("The settings of\n" + backup.path + "\nwere restored to your " + name + ".", kTitle,
          MessageKind::kInformation);
}
