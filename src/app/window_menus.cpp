// The main window's small handlers: the close guard, the menu toggles, the
// Help and About boxes, the data-erase warning, and the two message boxes
// every failure and question goes through.
#include "maker_contact.h"
#include "program_file_version.h"
#include "updater_app.h"
#include "updater_notices.h"

#ifndef ORVA_VERSION
#define ORVA_VERSION "Unknown"
#endif

namespace {

// The version About names: what the program file states where the system
// keeps a version there ("Unknown" when it cannot be read), else the build's.
std::string aboutVersion() {
  std::string version;
  switch (ReadProgramFileVersion(&version)) {
    case ProgramFileVersion::kRead: return version;
    case ProgramFileVersion::kUnreadable: return "Unknown";
    case ProgramFileVersion::kNotKept: break;
  }
  return ORVA_VERSION;
}

}  // namespace

void UpdaterApp::ErrorOK(const std::string& text, const std::string& title, MessageKind kind) {
  window_.ShowMessage(text, title, kind);
  if (state_.log) LogToldUser(*state_.log, text);
}

AskAnswer UpdaterApp::Ask(const std::string& text, const std::string& title) {
  if (state_.updating) lastRunBox_ = text;
  return window_.Ask(text, title);
}

void UpdaterApp::ConfirmClose() {
  if (!state_.updating) {
    state_.keepGoing = false;
    window_.CloseWindow();
    return;
  }
  if (window_.ShowCloseGuard(CloseGuardText(window_.Caption(), state_.instrumentName), kCloseGuardTitle)) return;
  // The box could not be shown: the loader stops at its next report and the
  // window closes once the run has released the instrument.
  state_.keepGoing = false;
  closing_ = true;
  window_.CloseWindow();
}

// Close is disabled during a run started with Start; a run started from the
// menu leaves it enabled, so the guard is asked then too.
void UpdaterApp::btnCloseClick() {
  if (state_.updating) {
    ConfirmClose();
    return;
  }
  window_.CloseWindow();
}

void UpdaterApp::DontEraseData1Click() {
  const bool checked = !window_.MenuItemChecked(WindowMenuItem::DontEraseData1);
  window_.CheckMenuItem(WindowMenuItem::DontEraseData1, checked);
  state_.dontEraseData = checked;
}

void UpdaterApp::PromptforSerialNumber1Click() {
  const bool checked = !window_.MenuItemChecked(WindowMenuItem::PromptforSerialNumber1);
  window_.CheckMenuItem(WindowMenuItem::PromptforSerialNumber1, checked);
  state_.replaceSerialNumber = checked;
  window_.ShowControl(WindowControl::newSNstr, checked);
  window_.ShowControl(WindowControl::newSN, checked);
  if (checked) window_.FocusNewSerialNumber();
}

void UpdaterApp::timerEraseWarnTimer() {
  window_.EnableTimer(WindowTimer::timerEraseWarn, false);
  ErrorOK(DataEraseWarningText(window_.Caption(), state_.instrumentName), kDataEraseWarningTitle, MessageKind::kWarning);
  window_.EnableTimer(WindowTimer::tWebCheck, true);
}

void UpdaterApp::tWebCheckTimer() {
  window_.EnableTimer(WindowTimer::tWebCheck, false);
  // The silent check waits for its answer in an event loop of its own;
  // inside a run's event pump it would hold the run, so it waits for the
  // run's end instead.
  if (state_.updating) {
    versionCheckAfterRun_ = true;
    return;
  }
  if (environment_.versionCheck) environment_.versionCheck();
}

std::string UpdaterApp::HelpText() const {
  const std::string caption = window_.Caption();
  const std::string& name = state_.instrumentName;
  std::string text = "The " + caption + " replaces the firmware that operates your " + name + ".\n";
  text += "Following the simple steps will help ensure a successful update.\n\n";
  if (InstrumentTypeRow(kBuildType).dataLossWarning) {
    text += "WARNING: Updating the firmware in your " + name + " will erase any stored measurement data.\n" +
            "Please download any measurement data stored in your" + name + " that you want to save.\n\n";
  }
  text += "Before beginning these steps, please make sure your instrument is powered on.\n\n";
  text += "Step 1. Connect your " + name + " to an available serial communication port " + "on your computer.\n\n";
  text += "Step 2. Select the correct serial port from the Comm Port control.\n\n";
  text += "Step 3. Click the \"Start\" button. The updater shows progress in the Status area.\n\n";
  text += "WARNING: Do not disconnect your " + name + " from the computer while the updater is running.\n" +
          "An incomplete firmware update could leave your " + name + " unusable.\n\n";
  text += "WARNING: Do not quit the " + name + " Firmware Updater while the updater is running.\n" +
          "An incomplete firmware update could leave your " + name + " unusable.\n\n";
  text += "Step 4. Once the update is complete, you can disconnect your " + name + " from the computer.\n" +
          "Please verify your " + name + " configuration is correct. " +
          "Enjoy using the updated firmware version.\n\n";
  text += "If you have trouble with this " + name + " Firmware Updater, Please contact Orvalis or\n" +
          "an authorized Orvalis Distributor for help:\n\n";
  text += MakerContactBlock();
  return text;
}

void UpdaterApp::Help2Click() { ErrorOK(HelpText(), "Help", MessageKind::kNone); }

std::string UpdaterApp::AboutText() const {
  return window_.Caption() + "\nVersion " + aboutVersion() + "\n\n" + kOwnershipNotice;
}

void UpdaterApp::About1Click() {
  ErrorOK(AboutText(), "About " + window_.Caption(), MessageKind::kInformation);
}
