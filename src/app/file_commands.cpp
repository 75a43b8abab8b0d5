// The firmware file commands: opening a TI-Text file in place of the
// built-in image (file mode only) and writing the loaded image to a file.
#include "data_folder.h"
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
  const std::string caption = window_.Caption();
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  OrvaBSLHost& loader = *state_.loader;

  const int32_t r = loader.BSLLoadTIFile(path);
  if (r < 0) {
    std::string text;
    if (r == kBSLBadFile) {
      text = "The file \"" + file + "\" is not a valid firmware file.\n" + "Please choose a new firmware file to open.";
    } else if (r == kBSLNoMemory) {
      text = "The " + caption + " ran out of memory opening \"" + file + "\".\n" +
             "Please restart this application and try again.";
    } else {
      text = "The " + caption + " could not opening \"" + file + "\".\n" + "Please try again.\nError " +
             std::to_string(r);
    }
    ErrorOK(text, "File Error", MessageKind::kError);
    return r;
  }

  if (loader.instrumentType() != kTypeUnknown) {
    const std::string typeName = InstrumentTypeName(loader.instrumentType());
    window_.SetLabel(WindowLabel::userText2, loader.description());
    window_.SetLabel(WindowLabel::userText1, "This utility updates " + typeName + " firmware to");
    window_.SetLabel(WindowLabel::commLabel, "Connect to " + typeName + " with Comm Port");
    state_.instrumentName = typeName;
    window_.SetLabel(WindowLabel::lblConnect, "Connect " + state_.instrumentName + " to computer comm port.");
    state_.imageVersion = static_cast<uint32_t>(loader.firmwareVersion());
    state_.settingsFileName = FileInFolder(state_.dataFolder, state_.instrumentName + ".settings.txt");
  } else {
    loader.SetInstrumentType(kBuildType);
    ErrorOK("The " + caption + " could not detirmine the instrument type\nfrom the " + "file name \"" + file +
                "\".\n\n" + "Instrument type set to the default (for this build): \"" +
                InstrumentTypeName(kBuildType) + "\".",
            "File Name Error", MessageKind::kWarning);
  }
  SetImageFigures();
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
