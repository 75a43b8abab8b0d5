// The update run as one call: its start and end (the session's saved
// settings forgotten, the time taken, the notices and the backup file) and
// its first phase (connecting, identifying and checking the instrument, its
// battery, saving its settings) before anything on the instrument changes.
#include <cstdio>

#include "channel_options.h"
#include "data_folder.h"
#include "files.h"
#include "port_access.h"
#include "port_backups.h"
#include "protocol_codes.h"
#include "running_loader.h"
#include "update_steps.h"

namespace {

constexpr uint32_t kVersionUnknown = 999;
constexpr int32_t kBatteryLowestPercent = 10;
// The progress the whole upload adds, spread over the image text.
constexpr float kUploadSpan = 35328.0f;
// The progress each erased segment adds.
constexpr int32_t kEraseStep = 1;

// "0.00" formatting of a version number (202 is 2.02).
std::string versionText(uint32_t version) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", version / 100.0);
  return text;
}

}  // namespace

std::string SuccessText(uint32_t seconds) {
  return "Successfully updated firmware in " + std::to_string(seconds) + " seconds.";
}

float UploadIncrementFor(uint32_t imageLength) {
  return imageLength ? kUploadSpan / static_cast<float>(imageLength) : 0.0f;
}

void LogToldUser(OrvaLog& log, const std::string& text) {
  log.LogPrint(kLogFailure, "ErrorOK Told User:", "%s", text.c_str());
}

UpdateOutcome RunUpdate(const UpdateRequest& request, const UpdateTools& tools, UpdateObserver& observer) {
  UpdateRun run(request, tools, observer);
  return run.Run();
}

UpdateRun::UpdateRun(const UpdateRequest& request, const UpdateTools& tools, UpdateObserver& observer)
    : request_(request),
      tools_(tools),
      observer_(observer),
      name_(request.instrumentName),
      caption_(request.caption),
      identity_(outcome_.identity),
      settingsFile_(outcome_.settingsFile),
      journalFile_(PortJournalFileName(request.dataFolder, request.instrumentName, request.portName)) {
  // The loader reports its progress to this run and stops its connect when
  // the user asked to stop.
  tools_.loader.SetConnectStop([this] { return StopRequested(); });
  tools_.loader.SetLoaderProgress([this](uint32_t, uint32_t, int32_t, char kind) { return LoaderProgress(kind); });
}

UpdateRun::~UpdateRun() {
  tools_.loader.SetConnectStop(nullptr);
  tools_.loader.SetLoaderProgress(nullptr);
}

void UpdateRun::Tell(const std::string& text, const std::string& title, MessageKind kind) {
  observer_.Tell(text, title, kind);
  LogToldUser(tools_.log, text);
}

void UpdateRun::Progress(int32_t position) {
  progress_ = position;
  observer_.Progress(position);
}

const char* SettingsRestoredName(SettingsRestored restored) {
  switch (restored) {
    case SettingsRestored::kSome: return "some";
    case SettingsRestored::kNone: return "none";
    case SettingsRestored::kAll: break;
  }
  return "all";
}

UpdateOutcome UpdateRun::Run() {
  if (request_.severalPorts) tools_.log.SetLinePrefix(request_.portName);
  uploadIncrement_ = UploadIncrementFor(tools_.loader.imageLength());
  tools_.session.ForgetSettings();
  Progress(0);
  Status("Connecting to " + name_ + "...");

  // The run's time on the clock its links keep.
  const uint32_t t0 = tools_.clock.Milliseconds();
  outcome_.result = HoldPort();
  if (outcome_.result > 0) outcome_.result = UpdatePhase1();
  if (outcome_.result < 0) {
    Progress(0);
    tools_.loader.BSLClose();
    tools_.session.DPDisconnect(false);
  } else {
    outcome_.seconds = (tools_.clock.Milliseconds() - t0) / 1000;
    Finish();
  }
  return outcome_;
}

void UpdateRun::Finish() {
  if (identity_.calibrationNotice) ShowCalibrationNotice(identity_.type);
  Progress(100);
  Status(SuccessText(outcome_.seconds));
  tools_.log.LogPrint(kLogFailure, "OrvaBSL Host", "Finished updating device in %d seconds",
                      static_cast<int>(outcome_.seconds));
  // A restore that failed leaves the settings file; one the instrument did
  // not take leaves the journal too: the next run on the port continues at
  // the restore from that file.
  if (restoreFailed_) {
    tools_.log.LogPrint(kLogFailure, kUpdaterLogTag, "Kept the settings file %s: the restore failed",
                        settingsFile_.c_str());
    if (outcome_.keptBackupFile.empty()) outcome_.keptBackupFile = settingsFile_;
  }
  if (!restoreToRetry_) ForgetJournal();
}

std::string UpdateRun::ConnectionErrorText(int32_t code, LineOpenFailure failure) const {
  const std::string& port = request_.portText;
  // A port that could not be opened gets a port's message, chosen by what
  // kind of failure it was: its number may also be a code of the channel.
  switch (failure) {
    case LineOpenFailure::InUse:
      return "Comm Port \"" + port + "\" is already in use by another application.\n" +
             "Please choose a new Comm Port to use or quit the application using this port.";
    case LineOpenFailure::NotAvailable:
      return "Comm Port \"" + port + "\" isn't available.\nPlease choose a new Comm Port to use.";
    case LineOpenFailure::NoAccess:
      return "Comm Port \"" + port + "\" may not be opened by your user account.\n" +
             PortAccessAdvice(request_.portName);
    case LineOpenFailure::Other:
    case LineOpenFailure::None:
      break;
  }
  switch (code) {
    case kUpdateNoConnection:
      return "The " + caption_ + " is unable to connect to your " + name_ + "\n on Comm Port \"" + port +
             "\".\n\nPlease check your serial cable and Comm Port choice.";
    case kUpdateNotAccepted:
      if (identity_.version != 0 && identity_.type != 0) {
        return "The " + caption_ + " does not support your " + identity_.name + "\n" + "running version " +
               std::to_string(identity_.version) + ".";
      }
      return "The " + caption_ + " is unable to connect to your unknown device" + "\n on Comm Port \"" + port +
             "\".\n\nPlease check your serial cable and Comm Port choice.\n\n" +
             "Please verify the device connected is a \"" + name_ + "\" and has a version of\n" +
             "firmware that supports updates.";
    default:
      return "The " + caption_ + " is unable to log into to your " + name_ + "\n on Comm Port \"" + port +
             "\".\n\nPlease try again or contact your Orvalis representative.";
  }
}

int32_t UpdateRun::UpdatePhase1() {
  Orva_protocol& session = tools_.session;
  OrvaBSLHost& loader = tools_.loader;
  const char* port = request_.portName.c_str();

  int32_t r = session.DPConnect(port, kBaudCode9600, kDefaultSerialTries, &identity_);
  outcome_.found = identity_;
  observer_.Found(outcome_.found, "");
  LineOpenFailure openFailure = session.channel.openFailure();
  if (r == kUpdateNoConnection) {
    // The firmware is silent: an update cut off in the loader may have left
    // the loader running.
    FillIdentity(kBuildType, kVersionUnknown, &identity_);
    r = CheckForRunningLoader(loader, request_.portName, loader.instrumentType());
    openFailure = loader.openFailure();
  }
  const bool loaderActive = r == kBSLLoaderActive || r == kBSLLoaderWaiting;
  if (r < 0 && !loaderActive) {
    Tell(ConnectionErrorText(r, openFailure), "Connection Error", MessageKind::kError);
    return kUpdateNoConnection;
  }
  StepProgress(2);
  if (StopRequested()) return kUpdateCancelled;

  if (loaderActive) {
    FillIdentity(loader.instrumentType(), kVersionUnknown, &identity_);
    tools_.log.LogPrint(kLogMilestone, kUpdaterLogTag,
                        "The firmware loader is already running: continuing an interrupted update");
    // No serial number can be read now: the port's journal tells whose
    // backup goes back.
    r = ChooseBackupForLoader();
    if (r < 0) return r;
    return UpdatePhase2(&UpdateRun::StartLoader);
  }

  if (identity_.type != static_cast<int8_t>(loader.instrumentType())) {
    std::string text = "The " + caption_ + " expected to find a " + name_ + ";\nhowever, it found a " +
                       identity_.name + ".\n\nThis updater can not update a " + identity_.name + ".";
    if (!request_.factoryMode) {
      Tell(text, "Wrong Device", MessageKind::kError);
      return kUpdateWrongDevice;
    }
    text += "\n\n[Factory Mode Override: Click OK to load FW anyway]";
    if (observer_.Ask(text, "Wrong Device") == AskAnswer::kCancel) return kUpdateWrongDevice;
  }

  if (identity_.versionSupported == 0) {
    Tell("The firmware in the connected " + name_ + "\nis too old.\n\nThis updater can not update this device.",
         "Firmware Too Old", MessageKind::kError);
    return kUpdateNotAccepted;
  }

  if (identity_.version > request_.imageVersion && !request_.factoryMode) {
    const std::string text = "The firmware in your " + name_ + "\nis newer than the version in this updater.\n\n" +
                             "Are you sure you want to load older firmware.";
    if (observer_.Ask(text, "Newer Firmware") == AskAnswer::kCancel) return kUpdateCancelled;
  }

  if (!CheckHardwareRevision()) return kUpdateNotAccepted;
  if (!CheckFirmwareRange()) return kUpdateNotAccepted;

  int32_t battery = 0;
  if (identity_.checkBattery) {
    Status("Checking battery power...");
    int32_t percent = -1;
    battery = session.DPCheckBattery(&percent);
    if (battery > 0 && percent < kBatteryLowestPercent) {
      Tell("The battery power is too low!\n\nPlease replace the batteries before running this updater.",
           "Batteries Too Low", MessageKind::kError);
      return kUpdateBatteryLow;
    }
  }
  StepProgress(2);
  if (StopRequested()) return kUpdateCancelled;

  int32_t (UpdateRun::*from)() = &UpdateRun::StartLoader;
  if (!request_.restoreFrom.empty()) {
    r = TakeGivenBackup();
    if (r < 0) return r;
  } else if (identity_.hasSettings && battery != kBSLLoaderActive && battery != kBSLLoaderWaiting) {
    r = SaveSettings();
    if (r < 0) return r;
    if (r == kResumeAtRestore) from = &UpdateRun::CheckNewFirmware;
  } else if (const int32_t marked = Mark(JournalStep::kCaptured); marked < 0) {
    return marked;
  }
  if (StopRequested()) return kUpdateCancelled;
  return UpdatePhase2(from);
}

int32_t UpdateRun::SaveSettings() {
  Orva_protocol& session = tools_.session;

  Status("Saving settings for this " + name_ + "...");
  if (identity_.needsLogin) {
    const int32_t login = session.DPLogin();
    if (login < 0) {
      Tell("This " + caption_ + " could not retrieve the settings from your " + name_ +
               ".\nPlease try again or contact Orvalis for help.",
           "Login Error", MessageKind::kError);
      return login;
    }
  }
  // The capture goes to a file of the port's own until the serial number it
  // read names it: a backup an earlier run left is never overwritten by it.
  const std::string captured = CaptureFileName(request_.dataFolder, name_, request_.portName);
  settingsFile_ = captured;
  const int32_t r = session.DPSaveInfo(captured.c_str());
  // Settings that were read but could not be written stop the run before
  // anything changes: an erase would lose them.
  if (r < 0 && session.settingsValid) return TellBackupNotWritten(captured, r);
  const std::string serialNumber = r >= 0 ? CapturedSerialNumber(session) : std::string();

  // An instrument the last run on the port left erased is not captured
  // again: its settings are in that run's backup.
  if (const int32_t resume = ResumePoint(serialNumber); resume > 0) {
    RemoveFile(captured);
    return resume;
  }
  if (r >= 0) {
    outcome_.serialNumber = serialNumber;
    observer_.Found(outcome_.found, outcome_.serialNumber);
    const int32_t named = NameBackupAfterInstrument(captured);
    if (named < 0) return named;
    TellKeptBackup();
    return 1;
  }
  RemoveFile(captured);
  if (request_.fileMode || request_.factoryMode) {
    const std::string text = "The " + caption_ + " could not retrieve the settings from your " + name_ +
                             ".\nThis can happen when an intrument is new or doesn't have " +
                             "a serial number set yet.\n\nClick OK to continue loading new firmware." +
                             "\nClick CANCEL to try retrieving the settings again.";
    if (observer_.Ask(text, "Settings Retrieve Error") == AskAnswer::kCancel) return kUpdateCancelled;
    settingsNotRetrieved_ = true;
    settingsFile_ = PortBackupFileName(request_.dataFolder, name_, request_.portName);
    const int32_t marked = Mark(JournalStep::kCaptured);
    return marked < 0 ? marked : 1;
  }
  Tell("This " + caption_ + " could not retrieve the settings from your " + name_ +
           ".\nPlease try again or contact Orvalis for help.",
       "Settings Error", MessageKind::kError);
  return r;
}

bool UpdateRun::CheckHardwareRevision() {
  const char revision = tools_.session.DPHardwareRevision();
  if (revision != 'C') return true;
  Tell("The hardware revision of the connected " + name_ + " is '" + std::string(1, revision) + "'" +
           ".\n\nThis updater only works with " + name_ + " hardware revision '" + "A' or 'B" + "'.",
       "Wrong Hardware Revision", MessageKind::kError);
  return false;
}

bool UpdateRun::CheckFirmwareRange() {
  if (!identity_.rangeCheck) return true;
  std::string text;
  if (identity_.version > identity_.highestVersion) {
    text = "The " + caption_ + " doesn't support this " + name_ + "\nrunning version " +
           versionText(identity_.version) + ".\n\nThis updater only works with firmware version " +
           versionText(identity_.highestVersion) + " (or older).";
  } else if (identity_.version < identity_.lowestVersion) {
    text = "The " + caption_ + " doesn't support this " + name_ + "\nrunning version " +
           versionText(identity_.version) + ".\n\nThis updater only works with firmware version " +
           versionText(identity_.lowestVersion) + " (or newer).";
  } else {
    return true;
  }
  if (request_.fileMode || request_.factoryMode) {
    text += "\n\nClick OK to force the update anyway.";
    text += "\nClick CANCEL to quit the updater.";
    return observer_.Ask(text, "Wrong Firmware Version") != AskAnswer::kCancel;
  }
  Tell(text, "Wrong Firmware Version", MessageKind::kError);
  return false;
}

bool UpdateRun::LoaderProgress(char kind) {
  if (kind == 'X') {
    StepProgress(kEraseStep);
  } else if (kind == 'W') {
    uploadProgress_ += uploadIncrement_;
    Progress(static_cast<int32_t>(uploadProgress_ + 0.5f));
  }
  observer_.Idle();
  return !observer_.StopAsked();
}
