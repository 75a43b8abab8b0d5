// Upload efficiency: the whole loader sequence of `flash` (connect, erase,
// upload, vectors, close) for the built-in image into a virtual HandRead that
// paces its line at 9600 baud, 10 bits a byte, and answers each line a fixed
// delay (the argument, in ms) after its last byte, as real instruments do.
// The counters set the time against the floor: every byte that crossed the
// line at 10 bits, the pauses the loader protocol prescribes and the answer
// delays; and the host's CPU time against the wall time.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "instrument_types.h"
#include "orva_bsl_host.h"
#include "line_figures.h"
#include "orva_sim.h"
#include "peak_memory.h"

namespace {

constexpr double kBitsPerByte = 10;
constexpr double kBaud = 9600;
// After opening the port 1000, after "boot" 750, after the carriage return
// and after "P" 100 each, before the vectors 50, after closing 100.
constexpr double kPrescribedPausesMs = 1000 + 750 + 100 + 100 + 50 + 100;

// Lines the instrument answered: each answer waited out the delay once.
double answers(const SimSnapshot& state) {
  double count = 0;
  for (const TranscriptEntry& e : state.transcript) count += e.answer.empty() ? 0 : 1;
  return count;
}

void BM_FlashBuiltInImagePaced(benchmark::State& state) {
  const auto answerDelayMs = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    SimOptions options;
    options.pace = true;
    options.answerDelayMs = answerDelayMs;
    OrvaSim sim(options);
    if (sim.Start() < 0) {
      state.SkipWithError("orva-sim did not start");
      return;
    }
    OrvaBSLHost host(nullptr);
    const InstrumentTypeInfo& map = InstrumentTypeRow(host.instrumentType());
    const uint32_t start = DSMilliseconds();
    const double cpuStart = threadCpuSeconds();
    bool ok = host.BSLConnect(sim.SlavePath(), static_cast<int32_t>(map.loaderBaudRate), true, 3) > 0 &&
              host.BSLEraseINFO(map.infoFlashStart, map.infoSegmentCount, map.infoSegmentSize, false) > 0 &&
              host.BSLEraseFlash(map.mainFlashStart, map.mainFlashEnd, false) > 0 &&
              host.BSLSendFirmware(false) > 0 && host.BSLSendVectors() > 0;
    host.BSLClose();
    const double wallMs = DSMilliseconds() - start;
    const double cpuMs = (threadCpuSeconds() - cpuStart) * 1e3;
    const SimSnapshot after = sim.Snapshot();
    sim.Stop();
    if (!ok) {
      state.SkipWithError("flash failed");
      return;
    }
    const double floorMs =
        lineBytes(after) * kBitsPerByte / kBaud * 1e3 + kPrescribedPausesMs + answers(after) * answerDelayMs;
    state.counters["wall_s"] = wallMs / 1e3;
    state.counters["floor_s"] = floorMs / 1e3;
    state.counters["over_floor_pct"] = (wallMs / floorMs - 1) * 100;
    state.counters["host_cpu_pct"] = cpuMs / wallMs * 100;
    state.counters["line_bytes"] = lineBytes(after);
    state.counters["answers"] = answers(after);
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
  }
}
BENCHMARK(BM_FlashBuiltInImagePaced)
    ->ArgName("answer_delay_ms")
    ->Arg(0)
    ->Arg(20)
    ->Arg(60)
    ->Arg(120)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
