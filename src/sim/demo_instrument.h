// The virtual instrument of the demos: a HandRead with firmware 1.37, one
// version below the built-in image, so that an update has work to do.
#pragma once

#include <string>

#include "orva_sim.h"

inline constexpr const char* kDemoFirmwareVersion = "1.37";

// `pace`: the line runs at its real speed.
SimOptions DemoInstrumentOptions(bool pace);

// What the port list shows for the demo's port: "<port> Virtual HandRead (demo)".
std::string DemoPortDisplayName(const OrvaSim& sim);
