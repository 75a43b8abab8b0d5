// A whole update as Start runs it: a virtual HandRead 1.37 whose line is
// paced at 9600 baud, 10 bits a byte, updated to the built-in image by the
// updater's own logic on a console window. The counters set the time
// against the floor (every byte that crossed the line at 10 bits, plus the
// pauses the protocols prescribe) and the host's CPU time against the wall
// time.
#include <benchmark/benchmark.h>

#include "orva_sim.h"
#include "paced_update.h"
#include "peak_memory.h"

namespace {

constexpr double kBitsPerByte = 10;
constexpr double kBaud = 9600;
// The loader's pauses below the event pump's threshold: after the carriage
// return and after "P" 100 each, before the vectors 50, after closing 100.
constexpr double kShortLoaderPausesMs = 100 + 100 + 50 + 100;

void BM_UpdateHandReadPaced(benchmark::State& state) {
  for (auto _ : state) {
    OrvaSim sim(PacedHandRead());
    if (sim.Start() < 0) {
      state.SkipWithError("orva-sim did not start");
      return;
    }
    const PacedUpdate run = RunPacedUpdate(sim.SlavePath());
    const SimSnapshot after = sim.Snapshot();
    sim.Stop();
    if (run.result != 1) {
      state.SkipWithError(("update failed: " + run.messages).c_str());
      return;
    }
    const double wireMs = lineBytes(after) * kBitsPerByte / kBaud * 1e3;
    const double floorMs = wireMs + run.pausedMs + kShortLoaderPausesMs;
    state.counters["wall_s"] = run.wallMs / 1e3;
    state.counters["floor_s"] = floorMs / 1e3;
    state.counters["wire_s"] = wireMs / 1e3;
    state.counters["pauses_s"] = (run.pausedMs + kShortLoaderPausesMs) / 1e3;
    state.counters["over_floor_pct"] = (run.wallMs / floorMs - 1) * 100;
    state.counters["host_cpu_pct"] = run.cpuMs / run.wallMs * 100;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
  }
}
BENCHMARK(BM_UpdateHandReadPaced)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
