/*
 * Builds the virtual instrument that the demos talk to. The build setting
 * ORVA_SIM_PSEUDO_TERMINALS picks the host class, and MakeDemoInstrument combines that choice with
 * the demo's fixed type and firmware version.
 */
#include "demo_instrument.h"

#include "instrument_types.h"
#if ORVA_SIM_PSEUDO_TERMINALS
#include "orva_sim.h"
#else
#include "memory_sim.h"
#endif

SimOptions DemoInstrumentOptions(bool pace) {
  SimOptions options;
  options.type = kTypeHR;
  options.version = kDemoFirmwareVersion;
  options.pace = pace;
  return options;
}

std::unique_ptr<SimHost> MakeVirtualInstrument(const SimOptions& options, [[maybe_unused]] const std::string& name,
                                               [[maybe_unused]] LineClock& clock) {
#if ORVA_SIM_PSEUDO_TERMINALS
  // This branch uses neither name nor clock, hence the maybe_unused marks on them.
  return std::make_unique<OrvaSim>(options);
#else
  return std::make_unique<MemorySim>(options, name, clock);
#endif
}

std::unique_ptr<SimHost> MakeDemoInstrument(bool pace, LineClock& clock) {
  return MakeVirtualInstrument(DemoInstrumentOptions(pace), "demo", clock);
}

std::string DemoPortDisplayName(const SimHost& sim) { return sim.ListedName() + " Virtual HandRead (demo)"; }
