// The second phase of the update: the loader erases the flash and uploads
// the firmware, the instrument restarts into it, and the run reconnects,
// has the new firmware check itself, writes the settings back, sets the
// clock and erases old data.
#include <cstring>
#include <optional>

#include "channel_codes.h"
#include "loader_sequence.h"
#include "protocol_codes.h"
#include "restore_messages.h"
#include "channel_options.h"
#include "update_steps.h"

namespace {

constexpr uint32_t kLoaderTries = 3;
constexpr int kReconnectAttempts = 3;
constexpr uint32_t kReconnectPauseStepMs = 1500;
constexpr float kUploadStart = 21.0f;
constexpr int32_t kLoaderStartPosition = 6;
constexpr int32_t kRestartedPosition = 92;
// The path of the maker's user-manual download page.
constexpr const char* kUserManualPath = "/support/literature/";

// The title of the box a failed loader step shows.
const char* loaderErrorTitle(LoaderStep step) {
  switch (step) {
    case LoaderStep::kEraseInfo: return "INFO Memory Erase Error";
    case LoaderStep::kEraseFlash: return "Firmware Erase Error";
    case LoaderStep::kSendFirmware:
    case LoaderStep::kSendVectors: break;
  }
  return "Firmware Upload Error";
}

// The mark a step of the loader's sequence writes before it runs.
std::optional<JournalStep> markBefore(LoaderStep step) {
  switch (step) {
    case LoaderStep::kEraseInfo: return JournalStep::kEraseBegun;
    case LoaderStep::kSendVectors: return JournalStep::kImageWritten;
    case LoaderStep::kEraseFlash:
    case LoaderStep::kSendFirmware: break;
  }
  return std::nullopt;
}

}  // namespace

// The second phase, row by row; each row's journal mark is written before
// the row changes the instrument.
const UpdateRun::Phase2Row UpdateRun::kPhase2[] = {
    {JournalStep::kLoaderStarted, &UpdateRun::StartLoader},
    {std::nullopt, &UpdateRun::RunLoader},
    {JournalStep::kFirmwareRestarted, &UpdateRun::Reconnect},
    {std::nullopt, &UpdateRun::CheckNewFirmware},
    {std::nullopt, &UpdateRun::RestoreSettings},
    {JournalStep::kSettingsRestored, &UpdateRun::SetClock},
    {std::nullopt, &UpdateRun::EraseOldData},
    {JournalStep::kDataErased, &UpdateRun::Conclude},
};

std::string UpdateRun::LoaderErrorText(int32_t code) const {
  return "The " + caption_ + " encountered an error working with your " + name_ +
         ".\n\nPlease try again.\n\n[Error " + std::to_string(code) + "]";
}

int32_t UpdateRun::UpdatePhase2(int32_t (UpdateRun::*from)()) {
  bool started = false;
  for (const Phase2Row& row : kPhase2) {
    started = started || row.work == from;
    if (!started) continue;
    if (row.mark) {
      if (const int32_t marked = Mark(*row.mark); marked < 0) return marked;
    }
    const int32_t r = (this->*row.work)();
    if (r != 1) return r;
  }
  return kUpdateOk;
}

int32_t UpdateRun::StartLoader() {
  OrvaBSLHost& loader = tools_.loader;
  tools_.session.DPDisconnect(false);
  // Nothing is erased for an image this instrument's memory cannot take
  // where the loader keeps itself.
  int32_t r = loader.BSLCheckImage(identity_.extendedAddressing != 0);
  if (r < 0) {
    Tell("The firmware loaded in the " + caption_ + " does not fit the memory of your " + name_ +
             ".\nNothing was changed on the instrument.\n\nPlease choose a firmware file made for it.\n\n[Error " +
             std::to_string(r) + "]",
         "Firmware File Error", MessageKind::kError);
    return r;
  }
  Progress(kLoaderStartPosition);
  Status("Starting the firmware loader...");
  r = loader.BSLConnect(request_.portName, static_cast<int32_t>(identity_.loaderBaudRate), true, kLoaderTries);
  if (r == kBSLNoLoader) {
    Tell("This " + name_ + " does not have a working firmware loader." + "\n\nPlease contact Orvalis for help.",
         "Firmware Loader Error", MessageKind::kError);
    return kBSLNoLoader;
  }
  if (r < 0) {
    Tell("The " + caption_ + " is unable to connect to the firmware loader in your " + name_ +
             ".\n\nPlease try again.",
         "Firmware Loader Error", MessageKind::kError);
    return kUpdateLoaderUnreachable;
  }
  if (StopRequested()) return kUpdateCancelled;
  StepProgress(2);
  return 1;
}

int32_t UpdateRun::RunLoader() {
  const FlashLayout layout = FlashLayoutOf(identity_);
  for (const LoaderStep step : kLoaderSequence) {
    switch (step) {
      case LoaderStep::kEraseInfo:
        Status("Erasing firmware memory...");
        break;
      case LoaderStep::kEraseFlash:
        break;
      case LoaderStep::kSendFirmware:
        uploadProgress_ = kUploadStart;
        Progress(static_cast<int32_t>(kUploadStart));
        Status("Uploading new firmware code...");
        break;
      case LoaderStep::kSendVectors:
        Status("Restarting the " + name_ + ", please wait...");
        break;
    }
    if (const std::optional<JournalStep> mark = markBefore(step)) {
      if (const int32_t marked = Mark(*mark); marked < 0) return marked;
    }
    const int32_t r = RunLoaderStep(tools_.loader, step, layout);
    if (r < 0) {
      Tell(LoaderErrorText(r), loaderErrorTitle(step), MessageKind::kError);
      return r;
    }
    if (step == LoaderStep::kSendFirmware && StopRequested()) return kUpdateCancelled;
  }
  // The new firmware runs from here on: the run finishes its work (the
  // settings go back) even when asked to stop.
  pastLoader_ = true;
  return 1;
}

int32_t UpdateRun::Reconnect() {
  Orva_protocol& session = tools_.session;
  tools_.loader.BSLClose();
  tools_.clock.Pause(identity_.restartDelayMs);
  Progress(kRestartedPosition);
  observer_.Idle();

  int32_t r = 0;
  for (int k = 0; k < kReconnectAttempts; ++k) {
    r = session.DPConnect(request_.portName.c_str(), kBaudCode9600, kDefaultSerialTries, &identity_);
    if (r > 0) break;
    tools_.clock.Pause(static_cast<uint32_t>(k) * kReconnectPauseStepMs);
  }
  if (r < 0) {
    Tell(LoaderErrorText(r), "Connection Error", MessageKind::kError);
    return r;
  }
  if (identity_.needsLogin && session.DPLogin() < 0) {
    Tell("This " + caption_ + " failed to log into your " + name_ +
             ".\nPlease check the settings on your instrument or contact Orvalis for help.",
         "Login Error", MessageKind::kError);
  }
  return 1;
}

int32_t UpdateRun::CheckNewFirmware() {
  // A run that continues at the restore starts its progress here.
  pastLoader_ = true;
  if (progress_ < kRestartedPosition) Progress(kRestartedPosition);
  StepProgress(2);
  Status("Checking new firmware...");
  const int32_t r = tools_.session.DPCheckFirmware(identity_.postInit != 0);
  if (r < 0) {
    Tell("The new firmware for your " + name_ + " is corrupt!\n\nPlease try again or contact Orvalis.",
         "Firmware Error", MessageKind::kError);
    return r;
  }
  return 1;
}

int32_t UpdateRun::RestoreSettings() {
  Orva_protocol& session = tools_.session;
  StepProgress(2);
  Status("Restoring settings...");
  const std::string newSerialNumber = observer_.NewSerialNumber();
  const bool withNewSerial = !newSerialNumber.empty();
  // Settings that could not be read still let a new serial number be
  // written: it is then the only setting restored.
  if (settingsNotRetrieved_ && withNewSerial) {
    settingsNotRetrieved_ = false;
    session.KeepOnlySerialNumber();
  }
  if (!identity_.hasSettings) return 1;
  if (settingsNotRetrieved_) {
    outcome_.settingsRestored = SettingsRestored::kNone;
    return 1;
  }
  const int32_t r = session.DPRestoreInfo(settingsFile_.c_str(), withNewSerial ? newSerialNumber.c_str() : nullptr);
  if (r == kDevicePartial || (r >= 0 && session.capturedPartly)) {
    outcome_.settingsRestored = SettingsRestored::kSome;
  } else if (r < 0) {
    outcome_.settingsRestored = SettingsRestored::kNone;
  }
  const std::string text = RestoreFailureText(caption_, name_, r, session.capturedPartly);
  if (!text.empty()) Tell(text, "Settings Error", MessageKind::kError);
  // A damaged key file leaves the sealed settings out of the restore.
  if (r >= 0 && session.credentials.KeyFailure() == kCredentialDamagedKey) {
    outcome_.settingsRestored = SettingsRestored::kSome;
    Tell(CredentialFailureText(kCredentialDamagedKey, session.credentials.keyPath()), "Settings Error",
         MessageKind::kError);
  }
  restoreFailed_ = r < 0 && r != kProtocolFileMissing;
  // A backup that holds only some of the settings brings no more back when
  // tried again, and a run that continued an unfinished one had its retry
  // (a value the instrument refuses is refused every time).
  restoreToRetry_ = restoreFailed_ && !session.capturedPartly && !outcome_.resumed;
  return 1;
}

int32_t UpdateRun::SetClock() {
  if (identity_.setClockAfterUpdate) tools_.session.DPSetTime();
  StepProgress(2);
  return 1;
}

int32_t UpdateRun::EraseOldData() {
  if (!identity_.eraseDataAfterUpdate || request_.dontEraseData) return 1;
  Status("Erasing old data...");
  const int32_t r = tools_.session.DPEraseData();
  if (r >= 0) return 1;
  std::string text;
  if (r == kProtocolDataFlashFailed) {
    text = "The " + caption_ + " was unable to erase the data in your " + name_ +
           "because the data storage chip is reporting errors.\n\nPlease contact Orvalis for help.";
  } else {
    text = "The " + caption_ + " was unable to erase the data in your " + name_ + ".\nPlease try again.\n[Error: " +
           std::to_string(r) + "]";
  }
  Tell(text, "Data Erase Error", MessageKind::kError);
  return r;
}

int32_t UpdateRun::Conclude() {
  const char* adc = tools_.session.instrumentSettings.adc;
  if (adc[0] == '\0' || std::strstr(adc, "50.98")) identity_.calibrationNotice = 1;
  tools_.session.DPDisconnect(true);
  return 1;
}

void UpdateRun::ShowCalibrationNotice(int type) {
  switch (type) {
    case kTypeTQ:
      Tell(std::string("The calibration of your Tharn Q9 is outdated or missing.\n\n") +
               "Please contact Orvalis or your authorized Orvalis representative\n" +
               "to have your Tharn Q9 calibrated.",
           "Tharn Q9 Calibration", MessageKind::kWarning);
      break;
    case kTypePW70:
      Tell(std::string("Updating the firmware in your Lumen PW-70 requires you to calibrate\n") +
               "the internal sensors using the external sensor as a reference.\n\n" +
               "Please see your PW-70 user manual for probe calibration instructions.\n\n" +
               "Please also reset the Daylight Savings setting in your Lumen PW-70.",
           "Please Calibrate Your PW-70", MessageKind::kWarning);
      break;
    case kTypePW:
      Tell(std::string("Updating the firmware in your Stoma Meter requires you to calibrate\n") +
               "the the sensor head using the Orvalis-supplied calibration plate.\n\n" +
               "Please see the Stoma Meter user manual (version 7 or newer) for\n" +
               "calibration instructions. The latest user manual is available for download from:\n" +
               request_.makerWebSite + kUserManualPath,
           "Please Calibrate Your Porometer", MessageKind::kWarning);
      break;
    default:
      break;
  }
}
