// A whole update as Start runs it, by the updater's own logic on a console
// window, of the virtual instrument on `port`: its result, wall and host CPU
// time, and the prescribed pauses it waited (each pause of 170 ms and more
// passes once through the event pump, which sleeps it whole; shorter pump
// calls, a front end's events during a wait, are slept without being
// counted).
#pragma once

#include <ctime>
#include <sstream>
#include <string>

#include "bench_folder.h"
#include "console_window.h"
#include "line_figures.h"
#include "sim_options.h"
#include "updater_app.h"

struct PacedUpdate {
  int32_t result = 0;
  double wallMs = 0;
  double cpuMs = 0;
  double pausedMs = 0;
  std::string messages;  // the boxes and status lines
};

// The virtual instrument the paced updates run on: a HandRead 1.37 whose
// line moves 10 bits a byte at 9600 baud.
inline SimOptions PacedHandRead() {
  SimOptions options;
  options.version = "1.37";
  options.pace = true;
  return options;
}

inline void sleepMs(uint32_t ms) {
  struct timespec t {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

inline PacedUpdate RunPacedUpdate(const std::string& port) {
  PacedUpdate run;
  BenchFolder folder;
  std::ostringstream err;
  ConsoleWindow window(err, false, true);
  MemorySettingsStore settings;
  AppEnvironment environment;
  environment.dataFolder = folder.path;
  environment.portOptions.sysfsRoot = folder.path + "/no-sysfs";
  environment.portOptions.devRoot = folder.path + "/no-dev";
  const EventPumpHook previous = DSSetEventPump([&run](uint32_t remainingMs) {
    sleepMs(remainingMs);
    if (remainingMs >= 170) run.pausedMs += remainingMs;
  });
  UpdaterApp app(window, settings, environment);
  window.Attach(&app);
  app.FormShow();
  app.AddExtraPort(port, port);

  const uint32_t start = DSMilliseconds();
  const double cpuStart = threadCpuSeconds();
  app.btnStartClick();
  app.OnTimer(WindowTimer::timerStart);
  run.wallMs = DSMilliseconds() - start;
  run.cpuMs = (threadCpuSeconds() - cpuStart) * 1e3;
  DSSetEventPump(previous);
  run.result = app.lastResult();
  run.messages = err.str();
  return run;
}
