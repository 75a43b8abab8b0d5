/*
 * Words the updater's boxes and opens firmware files, but shows no box itself: the texts go back
 * to the caller. The text functions work from their arguments alone and keep nothing between
 * calls. OpenFirmwareFileIn acts on the loader host it is given and hands back a result code
 * together with the box to show, if there is one.
 */
#include "updater_notices.h"

#include "instrument_types.h"
#include "update_run.h"

std::string LaunchErrorText(int32_t code, const std::string& caption) {
  if (code == kBSLNoMemory) {
    return "The " + caption + " ran out of memory while allocating internal buffers.\n\n" +
           "Please restart this application and try again.";
  }
  if (code == kBSLBadBuiltInImage) {
    return "The internal firware file for this " + caption + " is corrupt.\n\n" +
           "Please restart this application and try again.";
  }
  // The codes with wording of their own have returned by now, so the number goes into the text to
  // tell the rest apart.
  return "The " + caption + " got an unexpected error starting up.\n" + "[Error: " + std::to_string(code) + "]\n\n" +
         "Please restart this application and try again.";
}

void LogLaunchError(OrvaLog& log, int32_t code) {
  log.LogPrint(kLogFailure, kUpdaterLogTag, "HostBSL class got an constructor error (%d)", static_cast<int>(code));
}

// The type the program was built for decides, not the instrument connected; file mode gives false
// whatever the type.
bool WarnsOfDataErase(bool fileMode) { return InstrumentTypeRow(kBuildType).dataLossWarning && !fileMode; }

std::string DataEraseWarningText(const std::string& caption, const std::string& instrumentName) {
  return "WARNING: The " + caption + " will erase all measurment data\n stored in your " + instrumentName +
         ".\n\n Please download any data you want to save before continuing.";
}

std::string CloseGuardText(const std::string& caption, const std::string& name) {
  return "The " + caption + " is updating your " + name + "!\nThis process should NOT be interrupted.\n\n" +
         "Your " + name + " may be unusable or have missing settings\n" +
         "until you complete the firmware update process.\n\n" + "Click OK to continue updating your" + name + ".\n";
}

FirmwareFileOpening OpenFirmwareFileIn(OrvaBSLHost& loader, const std::string& path, const std::string& caption) {
  // The boxes name the file without its folder: in "/tmp/a.bin" the last slash is at 4, so
  // substr(5) gives "a.bin". A path without a slash is used whole.
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  FirmwareFileOpening opening;
  opening.result = loader.BSLLoadTIFile(path);
  if (opening.result < 0) {
    if (opening.result == kBSLBadFile) {
      opening.boxText =
          "The file \"" + file + "\" is not a valid firmware file.\n" + "Please choose a new firmware file to open.";
    } else if (opening.result == kBSLNoMemory) {
      opening.boxText = "The " + caption + " ran out of memory opening \"" + file + "\".\n" +
                        "Please restart this application and try again.";
    } else {
      opening.boxText = "The " + caption + " could not opening \"" + file + "\".\n" + "Please try again.\nError " +
                        std::to_string(opening.result);
    }
    opening.boxTitle = "File Error";
    opening.boxKind = MessageKind::kError;
    return opening;
  }
  // Still a success: result stays non-negative while the box is filled, so a caller testing result
  // alone would miss this warning. An empty boxText means nothing to show.
  if (loader.instrumentType() == kTypeUnknown) {
    loader.SetInstrumentType(kBuildType);
    opening.boxText = "The " + caption + " could not detirmine the instrument type\nfrom the " + "file name \"" +
                      file + "\".\n\n" + "Instrument type set to the default (for this build): \"" +
                      InstrumentTypeName(kBuildType) + "\".";
    opening.boxTitle = "File Name Error";
    opening.boxKind = MessageKind::kWarning;
  }
  return opening;
}
