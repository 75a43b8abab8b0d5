// The station over a shift: 300 virtual instruments (fast lines, the runs'
// pauses shortened twentyfold) plugged into one port one after another,
// every 25th cut off mid-upload and completed on its next plug-in, every run
// appended to the record. The counters: the runs recorded and updated, the
// station's descriptors and threads when idle at the start and the end, and
// its resident memory over the first and the last fifty instruments against
// the summary line it keeps per run (as the allocator counts it, and as
// resident pages).
#include <benchmark/benchmark.h>

#include "bench_folder.h"
#include "station_soak.h"

namespace {

constexpr size_t kInstruments = 300;
constexpr size_t kCutEvery = 25;
constexpr size_t kFifty = 50;

// What a figure gained per instrument from the first to the last of
// `kFifty` figures starting at `from`.
double growthPerRun(const std::vector<double>& figures, size_t from) {
  return (figures[from + kFifty - 1] - figures[from]) / (kFifty - 1);
}

void BM_StationSoak(benchmark::State& state) {
  for (auto _ : state) {
    BenchFolder folder;
    SoakPlan plan;
    plan.instruments = kInstruments;
    plan.cutEvery = kCutEvery;
    plan.folder = folder.path;
    const SoakFigures figures = RunStationSoak(plan);
    if (!figures.problem.empty() || figures.residentKilobytes.size() != kInstruments) {
      state.SkipWithError((figures.problem + "\n" + figures.err).c_str());
      return;
    }
    const std::vector<double>& resident = figures.residentKilobytes;
    state.counters["runs_recorded"] = static_cast<double>(figures.records);
    state.counters["runs_updated"] = static_cast<double>(figures.updated);
    state.counters["descriptors_start"] = static_cast<double>(figures.descriptorsAtStart);
    state.counters["descriptors_end"] = static_cast<double>(figures.descriptorsAtEnd);
    state.counters["threads_start"] = static_cast<double>(figures.threadsAtStart);
    state.counters["threads_end"] = static_cast<double>(figures.threadsAtEnd);
    state.counters["rss_kb_after_50"] = resident[kFifty - 1];
    state.counters["rss_kb_after_300"] = resident.back();
    state.counters["first50_kb_per_run"] = growthPerRun(resident, 0);
    state.counters["last50_kb_per_run"] = growthPerRun(resident, kInstruments - kFifty);
    state.counters["after50_kb_per_run"] = (resident.back() - resident[kFifty - 1]) / (kInstruments - kFifty);
    // The allocator's figure counts what the station keeps, without the
    // resident set's pages and arenas.
    const std::vector<double>& heap = figures.heapBytes;
    state.counters["heap_kb_after_50"] = heap[kFifty - 1] / 1024;
    state.counters["heap_kb_after_300"] = heap.back() / 1024;
    state.counters["first50_heap_bytes_per_run"] = growthPerRun(heap, 0);
    state.counters["last50_heap_bytes_per_run"] = growthPerRun(heap, kInstruments - kFifty);
    state.counters["after50_heap_bytes_per_run"] = (heap.back() - heap[kFifty - 1]) / (kInstruments - kFifty);
  }
}
BENCHMARK(BM_StationSoak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
