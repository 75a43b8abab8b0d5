// The update run in the window: Start and Update Firmware, the window made
// ready for the run and returned to the user after it, and the window as the
// run's observer (status line, progress bar, boxes, the close guard's stop).
#include "updater_app.h"

#include "port_identity.h"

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
// inside the run's event pump would hold the run until it ended. Opening a
// firmware file (file mode) and restoring a backup wait for the run too.
void UpdaterApp::EnableRunCommands(bool enabled) {
  window_.EnableMenuItem(WindowMenuItem::UpdateFirmware1, enabled);
  window_.EnableMenuItem(WindowMenuItem::OpenFirmwareFile1, enabled && state_.fileMode);
  window_.EnableMenuItem(WindowMenuItem::SendFeedbacktoOrvalis1, enabled);
  window_.EnableMenuItem(WindowMenuItem::CheckforUpdates1, enabled);
  window_.EnableMenuItem(WindowMenuItem::RestoreSettingsfromBackup1, enabled);
}

std::string UpdaterApp::PortText() const {
  if (state_.selectedPort >= 0 && state_.selectedPort < state_.portCount) {
    return state_.ports[state_.selectedPort].displayName;
  }
  return state_.portName;
}

void UpdaterApp::timerStartTimer() {
  window_.EnableTimer(WindowTimer::timerStart, false);
  if (state_.updating) return;
  const std::string& name = state_.instrumentName;
  window_.PortListEnable(false);
  state_.updating = true;
  state_.keepGoing = true;
  window_.BusyCursor(true);
  window_.SetLabel(WindowLabel::lblConnect, "Do NOT disconnect " + name + " until finished.");
  window_.ShowControl(WindowControl::statusText, true);

  const int32_t result = UpdateInstrument();
  if (result < 0) {
    window_.ShowControl(WindowControl::statusText, false);
    window_.SetLabel(WindowLabel::lblConnect, ConnectText());
  } else {
    window_.Beep(MessageKind::kInformation);
    window_.RepaintAndProcess();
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

int32_t UpdaterApp::UpdateInstrument() {
  UpdateRequest request;
  request.portName = state_.portName;
  request.portText = PortText();
  request.instrumentName = state_.instrumentName;
  request.caption = window_.Caption();
  request.dataFolder = state_.dataFolder;
  request.fileMode = state_.fileMode;
  request.factoryMode = state_.factoryMode;
  request.imageVersion = state_.imageVersion;
  request.dontEraseData = state_.dontEraseData;
  request.portAdapter = PortAdapterIdentity(state_.portName, environment_.portOptions);
  request.severalPorts = environment_.severalPorts;
  request.makerWebSite = environment_.makerWebSite;
  const UpdateTools tools{*state_.log, *state_.protocol, *state_.loader, RunClock()};
  const UpdateOutcome outcome = RunUpdate(request, tools, *this);
  last_ = outcome;
  state_.identity = outcome.identity;
  state_.settingsFileName = outcome.settingsFile;
  return outcome.result;
}

LineClock& UpdaterApp::RunClock() const { return environment_.clock ? *environment_.clock : SystemClock(); }

void UpdaterApp::Status(const std::string& text) {
  window_.SetLabel(WindowLabel::statusText, text);
  window_.RepaintAndProcess();
}

void UpdaterApp::Progress(int32_t position) { window_.SetProgress(position); }

void UpdaterApp::Idle() { window_.RepaintAndProcess(); }

void UpdaterApp::Tell(const std::string& text, const std::string& title, MessageKind kind) {
  window_.ShowMessage(text, title, kind);
}

bool UpdaterApp::StopAsked() const { return !state_.keepGoing; }

AskAnswer UpdaterApp::AskUnboundBackup(const std::string& text, const std::string& title) {
  return Ask(text, title);
}

std::string UpdaterApp::NewSerialNumber() const {
  return state_.replaceSerialNumber ? window_.NewSerialNumberText() : std::string();
}
