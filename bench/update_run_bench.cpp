// A whole update as Start runs it: a virtual HandRead 1.37 whose line is
// paced at 9600 baud, 10 bits a byte, updated to the built-in image by the
// updater's own logic on a console window. The counters set the time
// against the floor (every byte that crossed the line at 10 bits, plus the
// pauses the protocols prescribe) and the host's CPU time against the wall
// time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "bench_folder.h"
#include "console_window.h"
#include "line_figures.h"
#include "orva_sim.h"
#include "peak_memory.h"
#include "updater_app.h"

namespace {

constexpr double kBitsPerByte = 10;
constexpr double kBaud = 9600;
// The loader's pauses below the event pump's threshold: after the carriage
// return and after "P" 100 each, before the vectors 50, after closing 100.
constexpr double kShortLoaderPausesMs = 100 + 100 + 50 + 100;

void sleepMs(uint32_t ms) {
  struct timespec t {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

void BM_UpdateHandReadPaced(benchmark::State& state) {
  for (auto _ : state) {
    BenchFolder folder;
    SimOptions options;
    options.version = "1.37";
    options.pace = true;
    OrvaSim sim(options);
    if (sim.Start() < 0) {
      state.SkipWithError("orva-sim did not start");
      return;
    }
    std::ostringstream err;
    ConsoleWindow window(err, false, true);
    MemorySettingsStore settings;
    AppEnvironment environment;
    environment.dataFolder = folder.path;
    environment.portOptions.sysfsRoot = folder.path + "/no-sysfs";
    environment.portOptions.devRoot = folder.path + "/no-dev";
    // Each prescribed pause of 170 ms and more passes once through the event
    // pump, which sleeps it whole; shorter pump calls (a front end's events
    // during a wait) are not pauses and are slept without being counted.
    double pausedMs = 0;
    const EventPumpHook previous = DSSetEventPump([&pausedMs](uint32_t remainingMs) {
      sleepMs(remainingMs);
      if (remainingMs >= 170) pausedMs += remainingMs;
    });
    UpdaterApp app(window, settings, environment);
    window.Attach(&app);
    app.FormShow();
    app.AddExtraPort(sim.SlavePath(), sim.SlavePath());

    const uint32_t start = DSMilliseconds();
    const double cpuStart = threadCpuSeconds();
    app.btnStartClick();
    app.OnTimer(WindowTimer::timerStart);
    const double wallMs = DSMilliseconds() - start;
    const double cpuMs = (threadCpuSeconds() - cpuStart) * 1e3;
    DSSetEventPump(previous);
    const SimSnapshot after = sim.Snapshot();
    sim.Stop();
    if (app.lastResult() != 1) {
      state.SkipWithError(("update failed: " + err.str()).c_str());
      return;
    }
    const double wireMs = lineBytes(after) * kBitsPerByte / kBaud * 1e3;
    const double floorMs = wireMs + pausedMs + kShortLoaderPausesMs;
    state.counters["wall_s"] = wallMs / 1e3;
    state.counters["floor_s"] = floorMs / 1e3;
    state.counters["wire_s"] = wireMs / 1e3;
    state.counters["pauses_s"] = (pausedMs + kShortLoaderPausesMs) / 1e3;
    state.counters["over_floor_pct"] = (wallMs / floorMs - 1) * 100;
    state.counters["host_cpu_pct"] = cpuMs / wallMs * 100;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
  }
}
BENCHMARK(BM_UpdateHandReadPaced)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
