// The second phase of the update: the loader erases the flash and uploads
// the firmware, the instrument restarts into it, and the run reconnects,
// has the new firmware check itself, writes the settings back, sets the
// clock and erases old data.
#include <cstring>

#include "channel_codes.h"
#include "loader_sequence.h"
#include "protocol_codes.h"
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

}  // namespace

std::string UpdateRun::LoaderErrorText(int32_t code) const {
  return "The " + caption_ + " encountered an error working with your " + name_ +
         ".\n\nPlease try again.\n\n[Error " + std::to_string(code) + "]";
}

int32_t UpdateRun::UpdatePhase2() {
  const std::string& caption = caption_;
  const std::string& name = name_;
  Orva_protocol& session = tools_.session;
  OrvaBSLHost& loader = tools_.loader;
  InstrumentIdentity& identity = identity_;
  int32_t r = 0;

  session.DPDisconnect(false);
  // Nothing is erased for an image this instrument's memory cannot take
  // where the loader keeps itself.
  r = loader.BSLCheckImage(identity.extendedAddressing != 0);
  if (r < 0) {
    Tell("The firmware loaded in the " + caption + " does not fit the memory of your " + name +
             ".\nNothing was changed on the instrument.\n\nPlease choose a firmware file made for it.\n\n[Error " +
             std::to_string(r) + "]",
         "Firmware File Error", MessageKind::kError);
    return r;
  }
  Progress(kLoaderStartPosition);
  Status("Starting the firmware loader...");
  r = loader.BSLConnect(request_.portName, static_cast<int32_t>(identity.loaderBaudRate), true, kLoaderTries);
  if (r == kBSLNoLoader) {
    Tell("This " + name + " does not have a working firmware loader." + "\n\nPlease contact Orvalis for help.",
         "Firmware Loader Error", MessageKind::kError);
    return kBSLNoLoader;
  }
  if (r < 0) {
    Tell("The " + caption + " is unable to connect to the firmware loader in your " + name +
             ".\n\nPlease try again.",
         "Firmware Loader Error", MessageKind::kError);
    return kUpdateLoaderUnreachable;
  }
  if (StopRequested()) return kUpdateCancelled;

  StepProgress(2);
  const FlashLayout layout = FlashLayoutOf(identity);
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
        Status("Restarting the " + name + ", please wait...");
        break;
    }
    r = RunLoaderStep(loader, step, layout);
    if (r < 0) {
      Tell(LoaderErrorText(r), loaderErrorTitle(step), MessageKind::kError);
      return r;
    }
    if (step == LoaderStep::kSendFirmware && StopRequested()) return kUpdateCancelled;
  }
  // The new firmware runs from here on: the run finishes its work (the
  // settings go back) even when asked to stop.
  pastLoader_ = true;
  loader.BSLClose();
  tools_.clock.Pause(identity.restartDelayMs);
  Progress(kRestartedPosition);
  observer_.Idle();

  for (int k = 0; k < kReconnectAttempts; ++k) {
    r = session.DPConnect(request_.portName.c_str(), kBaudCode9600, kDefaultSerialTries, &identity);
    if (r > 0) break;
    tools_.clock.Pause(static_cast<uint32_t>(k) * kReconnectPauseStepMs);
  }
  if (r < 0) {
    Tell(LoaderErrorText(r), "Connection Error", MessageKind::kError);
    return r;
  }

  if (identity.needsLogin && session.DPLogin() < 0) {
    Tell("This " + caption + " failed to log into your " + name +
             ".\nPlease check the settings on your instrument or contact Orvalis for help.",
         "Login Error", MessageKind::kError);
  }

  StepProgress(2);
  Status("Checking new firmware...");
  r = session.DPCheckFirmware(identity.postInit != 0);
  if (r < 0) {
    Tell("The new firmware for your " + name + " is corrupt!\n\nPlease try again or contact Orvalis.",
         "Firmware Error", MessageKind::kError);
    return r;
  }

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
  if (identity.hasSettings && !settingsNotRetrieved_) {
    r = session.DPRestoreInfo(settingsFile_.c_str(), withNewSerial ? newSerialNumber.c_str() : nullptr);
    std::string text;
    if (r == kProtocolFileMissing) {
      text = "The " + caption + " couldn't find the settings file for your " + name +
             ".\n\nPlease try again or contact Orvalis for help.";
    } else if (r == kProtocolFileAccessDenied || r == kProtocolFileBadHandle) {
      text = "The " + caption + " failed to read the settings file for your " + name +
             ".\n\nPlease try again or contact Orvalis for help." + "\n\nError: " + std::to_string(r);
    } else if (r == kDevicePartial || (r >= 0 && session.capturedPartly)) {
      // A capture that read only some of the settings restores only those:
      // the user checks the others.
      text = "The " + caption + " failed to restore some of the settings for your " + name +
             ".\n\nPlease check the settings after this updater is finished.";
    } else if (r < 0) {
      text = "The " + caption + " failed to restore the settings for your " + name + ".\n\nPlease try again.\n\n[Error " +
             std::to_string(r) + "]";
    }
    if (!text.empty()) Tell(text, "Settings Error", MessageKind::kError);
    restoreFailed_ = r < 0 && r != kProtocolFileMissing;
  }

  if (identity.setClockAfterUpdate) session.DPSetTime();
  StepProgress(2);

  if (identity.eraseDataAfterUpdate && !request_.dontEraseData) {
    Status("Erasing old data...");
    r = session.DPEraseData();
    if (r < 0) {
      std::string text;
      if (r == kProtocolDataFlashFailed) {
        text = "The " + caption + " was unable to erase the data in your " + name +
               "because the data storage chip is reporting errors.\n\nPlease contact Orvalis for help.";
      } else {
        text = "The " + caption + " was unable to erase the data in your " + name + ".\nPlease try again.\n[Error: " +
               std::to_string(r) + "]";
      }
      Tell(text, "Data Erase Error", MessageKind::kError);
      return r;
    }
  }

  const char* adc = session.instrumentSettings.adc;
  if (adc[0] == '\0' || std::strstr(adc, "50.98")) identity.calibrationNotice = 1;
  session.DPDisconnect(true);
  return kUpdateOk;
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
