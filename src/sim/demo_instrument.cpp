#include "demo_instrument.h"

#include "instrument_types.h"

SimOptions DemoInstrumentOptions(bool pace) {
  SimOptions options;
  options.type = kTypeHR;
  options.version = kDemoFirmwareVersion;
  options.pace = pace;
  return options;
}

std::string DemoPortDisplayName(const OrvaSim& sim) { return sim.SlaveName() + " Virtual HandRead (demo)"; }
