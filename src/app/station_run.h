// One update of the station window, on its bay's own thread: the run's own
// log (its lines marked with the port), protocol session and loader host,
// the per-port backup and journal of every run, and its record appended to
// the production record when it ends.
#pragma once

#include <string>

#include "run_record_file.h"
#include "update_run.h"
#include "updater_app.h"

// What every run of one station shares.
struct StationSetup {
  // The data folder and error file (both resolved).
  std::string dataFolder;
  std::string errorFile;
  std::string caption;
  std::string instrumentName;
  bool fileMode = false;
  bool factoryMode = false;
  // The production record every run appends to; empty: none. Its firmware.
  std::string recordFile;
  RecordedFirmware recordedFirmware;
};

// How a bay's run ended.
struct StationRunEnd {
  UpdateOutcome outcome;
  // The text that ended it (RunEndingMessage).
  std::string message;
  // The record could not be written: what is said of it (the run's result
  // stays); empty otherwise.
  std::string recordError;
};

// Updates the instrument on `port` with `observer`, with the image, codes,
// clock and port options of `environment`.
StationRunEnd RunStationUpdate(const AppEnvironment& environment, const StationSetup& setup, const std::string& port,
                               UpdateObserver& observer);
