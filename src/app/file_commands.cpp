// The firmware file commands: opening a TI-Text file in place of the
// built-in image (file mode only) and writing the loaded image to a file.
#include "data_folder.h"
#include "updater_notices.h"
#include "updater_app.h"

void UpdaterApp::OpenFirmwareFile1Click() {
  // The image is never replaced while a run uses it.
  if (!state_.fileMode || state_.updating) return;
  std::string path;
  if (!window_.OpenFirmwareDialog(&path)) return;
  OpenFirmwareFile(path);
}

int32_t UpdaterApp::OpenFirmwareFile(const std::string& path) {
  // The image is never replaced while a run uses it.
  if (state_.updating) return kUpdateCancelled;
  OrvaBSLHost& loader = *state_.loader;
  const FirmwareFileOpening opening = OpenFirmwareFileIn(loader, path, window_.Caption());
  if (opening.result < 0) {
    ErrorOK(opening.boxText, opening.boxTitle, opening.boxKind);
    return opening.result;
  }

  state_.firmwareFile = path;
  if (opening.boxText.empty()) {
    window_.SetLabel(WindowLabel::userText2, loader.description());
    state_.instrumentName = InstrumentTypeName(loader.instrumentType());
    ShowInstrumentLabels();
    state_.imageVersion = static_cast<uint32_t>(loader.firmwareVersion());
    state_.settingsFileName = SettingsFileIn(state_.dataFolder, state_.instrumentName);
  } else {
    ErrorOK(opening.boxText, opening.boxTitle, opening.boxKind);
  }
  window_.Beep(MessageKind::kInformation);
  window_.EnableButton(WindowButton::btnStart, true);
  window_.EnableMenuItem(WindowMenuItem::UpdateFirmware1, true);
  return 1;
}

void UpdaterApp::DumpFirmwareImage1Click() {
  std::string path;
  if (!window_.SaveFirmwareDialog(&path)) return;
  const int32_t r = state_.loader->BSLWriteTIFile(path);
  if (r < 0) ErrorOK("Error saving firmware image: " + std::to_string(r), "Error", MessageKind::kWarning);
}
