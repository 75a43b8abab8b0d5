// The production record of the main window's runs: the file chosen in the
// window, checked before a run starts, and one record appended per run.
#include <cstring>

#include "files.h"
#include "port_backups.h"
#include "run_record_file.h"
#include "run_record_of.h"
#include "settings_keys.h"
#include "updater_app.h"

// An unset key and an empty value both give "", which the methods below take to mean that no
// record is kept.
std::string UpdaterApp::RecordFile() const { return settings_.ReadString(kKeyProductionRecord).value_or(""); }

bool UpdaterApp::RecordFileWritable() {
  const std::string file = RecordFile();
  if (file.empty()) return true;
  const int32_t checked = CheckRecordFile(file);
  if (checked >= 0) return true;
  // A failed check comes back as a negated errno, so the sign is turned round for strerror.
  ErrorOK("Cannot write the record file " + file + ": " + std::strerror(-checked) +
              "\nChoose another file with Settings > Production Record...",
          "Production Record", MessageKind::kError);
  return false;
}

void UpdaterApp::RecordRun(const UpdateRequest& request, const UpdateOutcome& outcome) {
  const std::string file = RecordFile();
  const std::string lastBox = std::move(lastRunBox_);
  // Emptied before the early return, because text left here would end up in the record of the next
  // run. The clear() is needed as a moved-from string may still hold characters.
  lastRunBox_.clear();
  if (file.empty()) return;
  RecordedFirmware firmware;
  // When the firmware's details can't be had, the run is still recorded, with the bare file name
  // and an empty second field.
  if (RecordedFirmwareOf(state_.firmwareFile, &firmware) < 0) firmware = {FileNameOf(state_.firmwareFile), ""};
  const std::string serialNumber =
      outcome.serialNumber.empty() ? CapturedSerialNumber(*state_.protocol) : outcome.serialNumber;
  const std::string message = RunEndingMessage(outcome.result, outcome, std::string(), lastBox, !state_.keepGoing);
  const RunRecord record = RecordOfRun({request.portName, NewSerialNumber(), firmware}, outcome.result, outcome,
                                       serialNumber, message);
  const int32_t written = AppendRunRecord(file, record);
  // The flag silences only the box: a later run still tries to append its record.
  if (written >= 0 || recordErrorTold_) return;
  // Said once; the run's result stays.
  recordErrorTold_ = true;
  ErrorOK("Could not write the record file " + file + ": " + std::strerror(-written), "Production Record",
          MessageKind::kWarning);
}
