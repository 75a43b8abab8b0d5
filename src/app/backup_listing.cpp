/*
 * Finds the settings backups of one kind of instrument in a folder, and supplies the texts that
 * describe them. Files are first picked by name, then each is opened for its header, type and
 * serial number, and the readable ones are sorted by time. A separate check reads one chosen
 * backup in full against a connected instrument's identity, and its result code selects the
 * refusal text.
 */
#include "backup_listing.h"

#include <algorithm>

#include "data_folder.h"
#include "files.h"
#include "local_time.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "settings_file.h"
#include "settings_file_shared.h"
#include "settings_file_values.h"

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool ReadBackupSummary(const std::string& path, BackupSummary* summary) {
  std::string text;
  if (ReadFileHead(path, kLargestSettingsFile + 1, &text) != 0 || text.size() > kLargestSettingsFile) return false;
  const std::string header = kSettingsFileHeader;
  // The header's last four characters are left out, so a file that differs from it only there
  // still counts as a settings file.
  if (text.compare(0, header.size() - 4, header, 0, header.size() - 4) != 0) return false;
  // Filled in a local first, so that the caller's summary is untouched when the file was refused
  // above.
  BackupSummary read;
  read.path = path;
  std::string_view value;
  if (FindSettingValue(text, "type", &value)) read.typeCode = std::string(value);
  if (FindSettingValue(text, "sn", &value)) read.serialNumber = std::string(value);
  FileModifiedTime(path, &read.madeAt);
  *summary = read;
  return true;
}

std::vector<BackupSummary> BackupsIn(const std::string& folder, const std::string& name) {
  std::vector<std::string> names;
  FileNamesInFolder(folder, &names);
  std::vector<BackupSummary> found;
  // The dot after the name matters: with "HandRead", a file "HandRead2.settings.txt" is passed
  // over.
  for (const std::string& file : names) {
    // The plain name, the runs' own and those kept aside with their time:
    // "<name>.settings.txt", "<name>.HR-1.settings.txt",
    // "<name>.HR-1.settings.2026-12-15T10-20-00.txt".
    if (file.compare(0, name.size() + 1, name + ".") != 0 || file.find(".settings.") == std::string::npos ||
        !endsWith(file, ".txt")) {
      continue;
    }
    BackupSummary summary;
    if (ReadBackupSummary(FileInFolder(folder, file), &summary)) found.push_back(summary);
  }
  std::sort(found.begin(), found.end(), [](const BackupSummary& a, const BackupSummary& b) {
    // The path breaks ties, which keeps the order of backups with equal times the same from one
    // listing to the next.
    return a.madeAt != b.madeAt ? a.madeAt > b.madeAt : a.path < b.path;
  });
  return found;
}

int32_t CheckBackupFits(const std::string& path, const InstrumentIdentity& identity, const CredentialBox& box) {
  // The file is read into a session of its own without a log, so the settings held by the caller's
  // live session are not disturbed.
  Orva_protocol reader(nullptr);
  reader.credentials = box;
  reader.identity = identity;
  reader.identityType = identity.type;
  return ReadInfoFile(reader, path.c_str());
}

std::string BackupMisfitText(const std::string& path, const std::string& name, int32_t code) {
  // Only kProtocolBadAnswer is told as a wrong kind of instrument; every other code is shown as a
  // number for the user to report.
  return "The settings file\n" + path + "\ncannot be restored to your " + name +
         (code == kProtocolBadAnswer ? ": it holds the settings of another kind of instrument."
                                     : ": it cannot be read.\n[Error " + std::to_string(code) + "]") +
         "\n\nNothing was changed on the instrument.";
}

std::string BackupTimeText(std::time_t when) {
  struct tm local {};
  LocalTimeOf(when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string BackupDescription(const BackupSummary& summary) {
  const std::string saved = "saved " + BackupTimeText(summary.madeAt);
  return summary.serialNumber.empty() ? saved : summary.serialNumber + ", " + saved;
}
