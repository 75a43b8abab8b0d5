// The updater's notices outside a run, shared by the window and the console:
// a failed start, the data erase warning, the close guard and the opening
// of a firmware file in place of the built-in image.
#pragma once

#include <cstdint>
#include <string>

#include "orva_bsl_host.h"
#include "orva_log.h"
#include "user_boxes.h"

// The box of an image the loader host could not take at its start, and
// the log line that follows it.
inline constexpr const char* kLaunchErrorTitle = "Application Launch Error";
std::string LaunchErrorText(int32_t code, const std::string& caption);
void LogLaunchError(OrvaLog& log, int32_t code);

// Whether the build's instrument loses its stored data in an update and the
// user is warned at start (not in file or factory mode).
bool WarnsOfDataErase(bool fileMode);
inline constexpr const char* kDataEraseWarningTitle = "Data Erase Warning";
std::string DataEraseWarningText(const std::string& caption, const std::string& instrumentName);

// The close guard's title and words while a run updates the instrument.
inline constexpr const char* kCloseGuardTitle = "Don't Quit Now!";
std::string CloseGuardText(const std::string& caption, const std::string& instrumentName);

// A firmware file opened for the loader host, and the box to show: an error
// (the built-in image stays), or a warning that the instrument type could
// not be told from the name (the build's type is taken).
struct FirmwareFileOpening {
  int32_t result = 0;
  std::string boxText;
  std::string boxTitle;
  MessageKind boxKind = MessageKind::kNone;
};
FirmwareFileOpening OpenFirmwareFileIn(OrvaBSLHost& loader, const std::string& path, const std::string& caption);
