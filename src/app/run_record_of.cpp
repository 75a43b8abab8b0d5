/*
 * Builds the record of a finished run from what was fixed before it and what came out of it. A
 * result above 0 counts as success throughout, and the new serial number and the version after are
 * filled in only then. RunEndingMessage chooses a text of the kind RecordOfRun takes as `message`.
 */
#include "run_record_of.h"

#include <cstdio>
#include <ctime>

#include "computer_name.h"
#include "files.h"
#include "iso_time.h"

std::string VersionNumberText(uint32_t version) {
  char text[16];
  // The last two digits go behind the point: 137 gives "1.37" and 205 gives "2.05". The largest
  // value gives "42949672.95", which fits the buffer.
  std::snprintf(text, sizeof text, "%u.%02u", version / 100, version % 100);
  return text;
}

std::string RunEndingMessage(int32_t result, const UpdateOutcome& outcome, const std::string& error,
                             const std::string& lastBox, bool stopped) {
  if (result > 0 && outcome.settingsRestored != SettingsRestored::kAll) {
    return SuccessText(outcome.seconds) + " Settings restored: " + SettingsRestoredName(outcome.settingsRestored) + ".";
  }
  if (result > 0) return SuccessText(outcome.seconds);
  // The first text that is not empty wins, so `stopped` counts only when there is neither an error
  // nor a box.
  if (!error.empty()) return error;
  if (!lastBox.empty()) return lastBox;
  return stopped ? "stopped at your request" : std::string();
}

RunRecord RecordOfRun(const RecordedRun& run, int32_t result, const UpdateOutcome& outcome,
                      const std::string& serialNumber, const std::string& message) {
  RunRecord record;
  // The time of this call, so it must be made when the run ends.
  record.time = IsoUtcText(std::time(nullptr));
  record.computer = ComputerName();
  record.port = run.port;
  // A run that found the loader running knows the kind only from the
  // firmware it started.
  const InstrumentIdentity& kind = outcome.found.type != 0 || result <= 0 ? outcome.found : outcome.identity;
  // A failed run keeps the found kind even when its type is 0.
  record.instrumentType = kind.type;
  record.instrument = kind.name;
  record.serialNumber = serialNumber;
  if (result > 0) record.newSerialNumber = run.newSerialNumber;
  // A version of 0 leaves the text empty instead of writing "0.00".
  if (outcome.found.type != 0 && outcome.found.version != 0) {
    record.versionBefore = VersionNumberText(outcome.found.version);
  }
  if (result > 0) record.versionAfter = VersionNumberText(outcome.identity.version);
  record.firmwareFile = run.firmware.name;
  record.firmwareSha256 = run.firmware.sha256;
  record.result = result;
  record.message = message;
  record.seconds = outcome.seconds;
  // The backup kept aside, or the run's own left by a failure.
  uint64_t size = 0;
  // The run's own backup is named only if its size can be read, so a file already gone is not
  // recorded; the size itself is not used.
  if (!outcome.keptBackupFile.empty()) {
    record.backupFile = outcome.keptBackupFile;
  } else if (result <= 0 && !outcome.settingsFile.empty() && FileSize(outcome.settingsFile, &size) == 0) {
    record.backupFile = outcome.settingsFile;
  }
  record.programVersion = ORVA_VERSION;
  return record;
}
