// The updater's one piece of application state: the command-line flags, the
// remembered choices, the files, the port table, the connected instrument,
// and the four shared objects of an update.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "instrument_types.h"
#include "orva_bsl_host.h"
#include "orva_log.h"
#include "orva_protocol.h"
#include "orva_serial.h"
#include "port_enum.h"

struct UpdaterState {
  bool updating = false;
  bool keepGoing = false;
  bool fileMode = false;
  bool factoryMode = false;
  bool findAllCommPorts = false;
  bool verboseLog = false;
  bool replaceSerialNumber = false;
  bool dontEraseData = false;
  bool savedPortFound = false;
  bool settingsNotSavedTold = false;  // the user heard once that the settings were not saved
  std::string portName;
  std::string dataFolder;
  std::string errorFileName;
  std::string settingsFileName;
  std::string instrumentName;
  // The firmware file the loader holds ("" for the built-in image).
  std::string firmwareFile;
  // Where the version check asks for the latest firmware of the build type.
  std::string versionFinderPath;
  PortEntry ports[kPortTableSize];
  int32_t portCount = 0;
  int32_t selectedPort = 0;
  InstrumentIdentity identity{};
  uint32_t imageVersion = kBuildImageVersion;

  std::unique_ptr<OrvaLog> log;
  std::unique_ptr<OrvaSerial> serial;
  std::unique_ptr<Orva_protocol> protocol;
  std::unique_ptr<OrvaBSLHost> loader;
};
