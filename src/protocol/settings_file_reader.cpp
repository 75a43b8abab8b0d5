// Reading the settings backup file: the whole file into memory, then the
// reader of the session's instrument family.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "files.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "settings_file.h"
#include "settings_file_shared.h"

namespace {

// Reads the whole file; 1, a file code or -60 (larger than any settings file).
int32_t readWholeFile(const char* path, std::string* text) {
  const int32_t read = ReadFileHead(path, kLargestSettingsFile + 1, text);
  if (read < 0) return SettingsFileError(-read);
  return text->size() > kLargestSettingsFile ? kProtocolOutOfMemory : 1;
}

}  // namespace

int32_t SettingsFileError(int error) {
  switch (error) {
    case ENOENT:
      return kProtocolFileMissing;
    case EACCES:
    case EPERM:
    case EROFS:
      return kProtocolFileAccessDenied;
    case EBADF:
      return kProtocolFileBadHandle;
    default:
      // Kept apart from the instrument's codes, which share the small numbers.
      return kProtocolFileSystemError - (error > 0 ? error : EIO);
  }
}

int32_t ReadCapturedMask(const std::string& text, uint32_t* mask) {
  std::string_view value;
  if (!FindSettingValue(text, kCapturedKey, &value)) return 0;
  // A line cut before its closing quote is the end of a cut file, whose
  // mask may have lost digits: such a file is read as one without it.
  const size_t end = static_cast<size_t>(value.data() - text.data()) + value.size();
  if (end >= text.size() || text[end] != '"') return 0;
  constexpr size_t kMaskDigits = 8;
  if (value.empty() || value.size() > kMaskDigits ||
      value.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
    return kProtocolBadAnswer;
  }
  *mask = static_cast<uint32_t>(std::strtoul(std::string(value).c_str(), nullptr, 16));
  return 1;
}

int32_t ReadSettingsText(Orva_protocol& session, std::string text, const char* path) {
  text.resize(std::strlen(text.c_str()));
  switch (SettingsFamilyOf(session.identityType)) {
    case SettingsFamily::Logger:
      return ReadLoggerSettings(session, text, path);
    case SettingsFamily::Sensor:
      return ReadSensorSettings(session, text);
    case SettingsFamily::Instrument:
      return ReadInstrumentSettings(session, text);
    case SettingsFamily::None:
      break;
  }
  return kProtocolNotForThisType;
}

int32_t ReadInfoFile(Orva_protocol& session, const char* path) {
  if (!path || !path[0]) return kProtocolMissingArgument;
  try {
    std::string text;
    if (int32_t rc = readWholeFile(path, &text); rc != 1) return rc;
    return ReadSettingsText(session, std::move(text), path);
  } catch (const std::bad_alloc&) {
    return kProtocolOutOfMemory;
  }
}
