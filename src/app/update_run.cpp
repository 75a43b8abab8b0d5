// The update run: preparing the window and the records, timing the update
// and reporting its end, and the first phase of the update (connecting,
// identifying and checking the instrument, its battery, saving its settings)
// before anything on the instrument changes.
#include <cerrno>
#include <cstdio>

#include "files.h"
#include "device_command.h"
#include "port_access.h"
#include "data_folder.h"
#include "port_backups.h"
#include "running_loader.h"
#include "channel_options.h"
#include "updater_app.h"

namespace {

constexpr uint32_t kVersionUnknown = 999;
constexpr uint32_t kHardwareRevisionReplySize = 32;
constexpr int32_t kBatteryLowestPercent = 10;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// "0.00" formatting of a version number (202 is 2.02).
std::string versionText(uint32_t version) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", version / 100.0);
  return text;
}

}  // namespace

void UpdaterApp::btnStartClick() {
  window_.EnableButton(WindowButton::btnStart, false);
  window_.EnableButton(WindowButton::btnClose, false);
  EnableRunCommands(false);
  window_.EnableTimer(WindowTimer::timerStart, true);
}

void UpdaterApp::UpdateFirmware1Click() {
  // Runs never nest: a request during a run is refused.
  if (state_.updating) return;
  window_.EnableTimer(WindowTimer::timerStart, true);
  EnableRunCommands(false);
}

// Update Firmware and the web services are not offered from Start until the
// run has ended: a web request waits in an event loop of its own, which
// inside the run's event pump would hold the run until it ended.
void UpdaterApp::EnableRunCommands(bool enabled) {
  window_.EnableMenuItem(WindowMenuItem::UpdateFirmware1, enabled);
  window_.EnableMenuItem(WindowMenuItem::SendFeedbacktoOrvalis1, enabled);
  window_.EnableMenuItem(WindowMenuItem::CheckforUpdates1, enabled);
}

void UpdaterApp::Status(const std::string& text) {
  window_.SetLabel(WindowLabel::statusText, text);
  window_.RepaintAndProcess();
}

void UpdaterApp::Progress(int32_t position) {
  state_.progress = position;
  window_.SetProgress(position);
}

void UpdaterApp::StepProgress(int32_t amount) {
  state_.progress += amount;
  window_.StepProgress(amount);
}

LineClock& UpdaterApp::RunClock() const { return environment_.clock ? *environment_.clock : SystemClock(); }

void UpdaterApp::Pause(uint32_t ms) { RunClock().Pause(ms); }

std::string UpdaterApp::PortText() const {
  if (state_.selectedPort >= 0 && state_.selectedPort < state_.portCount) {
    return state_.ports[state_.selectedPort].displayName;
  }
  return state_.portName;
}

bool UpdaterApp::StopRequested() const { return !state_.keepGoing && !pastLoader_; }

void UpdaterApp::timerStartTimer() {
  window_.EnableTimer(WindowTimer::timerStart, false);
  if (state_.updating) return;
  const std::string& name = state_.instrumentName;
  window_.PortListEnable(false);
  state_.updating = true;
  state_.keepGoing = true;
  pastLoader_ = false;
  restoreFailed_ = false;
  keptBackupFile_.clear();
  Progress(0);
  window_.BusyCursor(true);
  window_.SetLabel(WindowLabel::lblConnect, "Do NOT disconnect " + name + " until finished.");
  serialNumber_.clear();
  if (environment_.severalPorts) state_.log->SetLinePrefix(state_.portName);
  state_.settingsFileName = environment_.severalPorts
                                ? PortBackupFileName(state_.dataFolder, name, state_.portName)
                                : FileInFolder(state_.dataFolder, name + ".settings.txt");

  Orva_protocol& session = *state_.protocol;
  session.loggerSettings = DeviceSettingsRecord{};
  session.instrumentSettings = InstrumentSettingsRecord{};
  session.userRecords = RecordSet{};
  session.equationRecords = RecordSet{};
  session.savedMask = 0;
  session.settingsValid = false;
  session.capturedPartly = false;
  state_.identity = InstrumentIdentity{};
  state_.settingsNotRetrieved = false;

  window_.SetLabel(WindowLabel::statusText, "Connecting to " + name + "...");
  window_.ShowControl(WindowControl::statusText, true);
  window_.RepaintAndProcess();

  lastSeconds_ = 0;
  // The run's time on the clock its links keep.
  const uint32_t t0 = RunClock().Milliseconds();
  const int32_t result = UpdateInstrument();
  lastResult_ = result;
  if (result < 0) {
    window_.ShowControl(WindowControl::statusText, false);
    Progress(0);
    state_.loader->BSLClose();
    session.DPDisconnect(false);
    window_.SetLabel(WindowLabel::lblConnect, "Connect " + name + " to computer comm port.");
  } else {
    const uint32_t seconds = (RunClock().Milliseconds() - t0) / 1000;
    lastSeconds_ = seconds;
    if (state_.identity.calibrationNotice) ShowCalibrationNotice(state_.identity.type);
    Progress(100);
    window_.SetLabel(WindowLabel::statusText,
                     "Successfully updated firmware in " + std::to_string(seconds) + " seconds.");
    window_.Beep(MessageKind::kInformation);
    window_.RepaintAndProcess();
    state_.log->LogPrint(kLogFailure, "OrvaBSL Host", "Finished updating device in %d seconds",
                         static_cast<int>(seconds));
    // A restore that failed leaves the settings file: it is what the user
    // restores the instrument's settings from.
    if (restoreFailed_) {
      state_.log->LogPrint(kLogFailure, "OrvaBSL frmMain", "Kept the settings file %s: the restore failed",
                           state_.settingsFileName.c_str());
      if (keptBackupFile_.empty()) keptBackupFile_ = state_.settingsFileName;
    } else {
      RemoveFile(state_.settingsFileName);
      if (environment_.severalPorts || RecordedPortBackup(PortRecord()) == state_.settingsFileName) {
        ForgetPortBackup(PortRecord());
      }
    }
    window_.SetLabel(WindowLabel::lblConnect, "You may disconnect your " + name + " now.");
  }

  window_.EnableButton(WindowButton::btnStart, true);
  window_.SetDefaultButton(WindowButton::btnStart, false);
  window_.EnableButton(WindowButton::btnClose, true);
  window_.SetDefaultButton(WindowButton::btnClose, true);
  EnableRunCommands(true);
  window_.CheckMenuItem(WindowMenuItem::PromptforSerialNumber1, false);
  state_.replaceSerialNumber = false;
  window_.ShowControl(WindowControl::newSNstr, false);
  window_.ShowControl(WindowControl::newSN, false);
  window_.SetLabel(WindowLabel::newSNstr, "");
  window_.PortListEnable(true);
  window_.BusyCursor(false);
  state_.updating = false;
  if (closing_) {
    window_.CloseWindow();
  } else if (versionCheckAfterRun_) {
    versionCheckAfterRun_ = false;
    window_.EnableTimer(WindowTimer::tWebCheck, true);
  }
}

std::string UpdaterApp::ConnectionErrorText(int32_t code, LineOpenFailure failure) const {
  const std::string caption = window_.Caption();
  const std::string& name = state_.instrumentName;
  const std::string port = PortText();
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
             PortAccessAdvice(state_.portName);
    case LineOpenFailure::Other:
    case LineOpenFailure::None:
      break;
  }
  switch (code) {
    case kUpdateNoConnection:
      return "The " + caption + " is unable to connect to your " + name + "\n on Comm Port \"" + port +
             "\".\n\nPlease check your serial cable and Comm Port choice.";
    case kUpdateNotAccepted:
      if (state_.identity.version != 0 && state_.identity.type != 0) {
        return "The " + caption + " does not support your " + state_.identity.name + "\n" + "running version " +
               std::to_string(state_.identity.version) + ".";
      }
      return "The " + caption + " is unable to connect to your unknown device" + "\n on Comm Port \"" + port +
             "\".\n\nPlease check your serial cable and Comm Port choice.\n\n" +
             "Please verify the device connected is a \"" + name + "\" and has a version of\n" +
             "firmware that supports updates.";
    default:
      return "The " + caption + " is unable to log into to your " + name + "\n on Comm Port \"" + port +
             "\".\n\nPlease try again or contact your Orvalis representative.";
  }
}

int32_t UpdaterApp::UpdateInstrument() {
  const std::string caption = window_.Caption();
  const std::string& name = state_.instrumentName;
  Orva_protocol& session = *state_.protocol;
  OrvaBSLHost& loader = *state_.loader;
  InstrumentIdentity& identity = state_.identity;

  int32_t r = session.DPConnect(state_.portName.c_str(), kBaudCode9600, kDefaultSerialTries, &identity);
  foundIdentity_ = identity;
  LineOpenFailure openFailure = session.channel.openFailure();
  if (r == kUpdateNoConnection) {
    // The firmware is silent: an update cut off in the loader may have left
    // the loader running.
    FillIdentity(kBuildType, kVersionUnknown, &identity);
    r = CheckForRunningLoader(loader, state_.portName, loader.instrumentType());
    openFailure = loader.openFailure();
  }
  const bool loaderActive = r == kBSLLoaderActive || r == kBSLLoaderWaiting;
  if (r < 0 && !loaderActive) {
    ErrorOK(ConnectionErrorText(r, openFailure), "Connection Error", MessageKind::kError);
    return kUpdateNoConnection;
  }
  StepProgress(2);
  if (StopRequested()) return kUpdateCancelled;

  if (loaderActive) {
    FillIdentity(loader.instrumentType(), kVersionUnknown, &identity);
    state_.log->LogPrint(kLogMilestone, "OrvaBSL frmMain",
                         "The firmware loader is already running: continuing an interrupted update");
    // No serial number can be read now: when a run of several ports was cut
    // off here, the port's record names the backup it left.
    const std::string recorded = RecordedPortBackup(PortRecord());
    if (!recorded.empty()) state_.settingsFileName = recorded;
    return UpdatePhase2();
  }

  if (identity.type != static_cast<int8_t>(loader.instrumentType())) {
    std::string text = "The " + caption + " expected to find a " + name + ";\nhowever, it found a " +
                       identity.name + ".\n\nThis updater can not update a " + identity.name + ".";
    if (!state_.factoryMode) {
      ErrorOK(text, "Wrong Device", MessageKind::kError);
      return kUpdateWrongDevice;
    }
    text += "\n\n[Factory Mode Override: Click OK to load FW anyway]";
    if (Ask(text, "Wrong Device") == AskAnswer::kCancel) return kUpdateWrongDevice;
  }

  if (identity.versionSupported == 0) {
    ErrorOK("The firmware in the connected " + name + "\nis too old.\n\nThis updater can not update this device.",
            "Firmware Too Old", MessageKind::kError);
    return kUpdateNotAccepted;
  }

  if (identity.version > state_.imageVersion && !state_.factoryMode) {
    const std::string text = "The firmware in your " + name + "\nis newer than the version in this updater.\n\n" +
                             "Are you sure you want to load older firmware.";
    if (Ask(text, "Newer Firmware") == AskAnswer::kCancel) return kUpdateCancelled;
  }

  if (!CheckHardwareRevision()) return kUpdateNotAccepted;
  if (!CheckFirmwareRange(identity)) return kUpdateNotAccepted;

  int32_t battery = 0;
  if (identity.checkBattery) {
    Status("Checking battery power...");
    int32_t percent = -1;
    battery = session.DPCheckBattery(&percent);
    if (battery > 0 && percent < kBatteryLowestPercent) {
      ErrorOK("The battery power is too low!\n\nPlease replace the batteries before running this updater.",
              "Batteries Too Low", MessageKind::kError);
      return kUpdateBatteryLow;
    }
  }
  StepProgress(2);
  if (StopRequested()) return kUpdateCancelled;

  if (identity.hasSettings && battery != kBSLLoaderActive && battery != kBSLLoaderWaiting) {
    r = SaveSettings();
    if (r < 0) return r;
  }
  if (StopRequested()) return kUpdateCancelled;
  return UpdatePhase2();
}

int32_t UpdaterApp::SaveSettings() {
  const std::string caption = window_.Caption();
  const std::string& name = state_.instrumentName;
  Orva_protocol& session = *state_.protocol;

  Status("Saving settings for this " + name + "...");
  if (state_.identity.needsLogin) {
    const int32_t login = session.DPLogin();
    if (login < 0) {
      ErrorOK("This " + caption + " could not retrieve the settings from your " + name +
                  ".\nPlease try again or contact Orvalis for help.",
              "Login Error", MessageKind::kError);
      return login;
    }
  }
  // Of several ports, the earlier backup is known only once the capture
  // read the serial number it is named after.
  if (!environment_.severalPorts) {
    const int32_t kept = KeepEarlierBackup();
    if (kept < 0) return kept;
  }

  const int32_t r = session.DPSaveInfo(state_.settingsFileName.c_str());
  if (r >= 0) serialNumber_ = CapturedSerialNumber(session);
  if (r >= 0 && environment_.severalPorts) {
    const int32_t named = NameBackupAfterInstrument();
    if (named < 0) return named;
  }
  TellKeptBackup();
  if (r >= 0) return 1;
  if (state_.fileMode || state_.factoryMode) {
    const std::string text = "The " + caption + " could not retrieve the settings from your " + name +
                             ".\nThis can happen when an intrument is new or doesn't have " +
                             "a serial number set yet.\n\nClick OK to continue loading new firmware." +
                             "\nClick CANCEL to try retrieving the settings again.";
    if (Ask(text, "Settings Retrieve Error") == AskAnswer::kCancel) return kUpdateCancelled;
    state_.settingsNotRetrieved = true;
    return 1;
  }
  ErrorOK("This " + caption + " could not retrieve the settings from your " + name +
              ".\nPlease try again or contact Orvalis for help.",
          "Settings Error", MessageKind::kError);
  return r;
}

bool UpdaterApp::CheckHardwareRevision() {
  char reply[kHardwareRevisionReplySize + 1] = {};
  uint32_t capacity = sizeof reply;
  const int32_t r = DeviceCommand(state_.protocol->channel, "get -hver\r", '>', kCommandAnswerMs, reply,
                                  &capacity, nullptr);
  char revision = 0;
  if (r > 0) {
    for (uint32_t i = 0; i < kHardwareRevisionReplySize && reply[i]; ++i) {
      if (!isBlank(reply[i])) {
        revision = reply[i];
        break;
      }
    }
  }
  if (revision != 'C') return true;
  const std::string& name = state_.instrumentName;
  ErrorOK("The hardware revision of the connected " + name + " is '" + std::string(1, revision) + "'" +
              ".\n\nThis updater only works with " + name + " hardware revision '" + "A' or 'B" + "'.",
          "Wrong Hardware Revision", MessageKind::kError);
  return false;
}

bool UpdaterApp::CheckFirmwareRange(const InstrumentIdentity& identity) {
  if (!identity.rangeCheck) return true;
  const std::string caption = window_.Caption();
  const std::string& name = state_.instrumentName;
  std::string text;
  if (identity.version > identity.highestVersion) {
    text = "The " + caption + " doesn't support this " + name + "\nrunning version " + versionText(identity.version) +
           ".\n\nThis updater only works with firmware version " + versionText(identity.highestVersion) +
           " (or older).";
  } else if (identity.version < identity.lowestVersion) {
    text = "The " + caption + " doesn't support this " + name + "\nrunning version " + versionText(identity.version) +
           ".\n\nThis updater only works with firmware version " + versionText(identity.lowestVersion) +
           " (or newer).";
  } else {
    return true;
  }
  if (state_.fileMode || state_.factoryMode) {
    text += "\n\nClick OK to force the update anyway.";
    text += "\nClick CANCEL to quit the updater.";
    return Ask(text, "Wrong Firmware Version") != AskAnswer::kCancel;
  }
  ErrorOK(text, "Wrong Firmware Version", MessageKind::kError);
  return false;
}

bool UpdaterApp::LoaderProgress(uint32_t, uint32_t, int32_t, char kind) {
  if (kind == 'X') {
    StepProgress(state_.eraseStep);
  } else if (kind == 'W') {
    state_.uploadProgress = state_.uploadProgress + state_.uploadIncrement;
    Progress(static_cast<int32_t>(state_.uploadProgress + 0.5f));
  }
  window_.RepaintAndProcess();
  return state_.keepGoing;
}
