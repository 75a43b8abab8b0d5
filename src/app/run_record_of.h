// The production record of a finished update, made alike by every front
// end (the command line's runs and the window's): what the run was asked,
// how it ended, and the text that ended it.
#pragma once

#include <cstdint>
#include <string>

#include "run_record.h"
#include "run_record_file.h"
#include "update_run.h"

// A firmware version number as the instruments show it: 138 is "1.38".
std::string VersionNumberText(uint32_t version);

// What a run was asked that its record names.
struct RecordedRun {
  std::string port;
  // The serial number a factory run writes ("" when none).
  std::string newSerialNumber;
  RecordedFirmware firmware;
};

// The text that ended a run: on success its status line (and how many
// settings went back when not all); else the run's own `error`, the last box
// that told the user of a failure or asked (`lastBox`), or that it was
// `stopped` at the user's request.
std::string RunEndingMessage(int32_t result, const UpdateOutcome& outcome, const std::string& error,
                             const std::string& lastBox, bool stopped);

// The record of a finished run, ended now on this computer. `serialNumber`:
// what the instrument held, read before the run changed it or, for a run
// that found the loader running, from the backup it restored.
RunRecord RecordOfRun(const RecordedRun& run, int32_t result, const UpdateOutcome& outcome,
                      const std::string& serialNumber, const std::string& message);
