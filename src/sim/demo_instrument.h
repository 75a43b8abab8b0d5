// The virtual instrument of the demos: a HandRead with firmware 1.37, one
// version below the built-in image, so that an update has work to do.
#pragma once

#include <memory>
#include <string>

#include "sim_host.h"
#include "sim_options.h"

class LineClock;

inline constexpr const char* kDemoFirmwareVersion = "1.37";

// `pace`: the line runs at its real speed.
SimOptions DemoInstrumentOptions(bool pace);

// A virtual instrument with `options`, not yet started: on a pseudo-terminal
// served by a thread of its own where the system has them, else on the port
// in memory "memory:<name>", which answers on the host's thread and keeps the
// time of `clock` (the clock the host's links keep; it must outlive the
// instrument).
std::unique_ptr<SimHost> MakeVirtualInstrument(const SimOptions& options, const std::string& name, LineClock& clock);

// The demo's instrument, not yet started: a virtual instrument named "demo".
std::unique_ptr<SimHost> MakeDemoInstrument(bool pace, LineClock& clock);

// What the port list shows for the demo's port: "<port> Virtual HandRead (demo)".
std::string DemoPortDisplayName(const SimHost& sim);
