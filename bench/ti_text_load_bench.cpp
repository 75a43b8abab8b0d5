// Loading a 1 MB TI-Text file with BSLLoadTIFile, against srec_cat reading
// the same file; the counters give both times and the speed-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "orva_bsl_host.h"
#include "peak_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

// About 1 MB of TI-Text: 16 bytes a line, 4 KB sections from 0x01100 up
// (past the reserved area into five-digit addresses), then the vectors.
std::string makeFile(size_t targetSize) {
  // The fixed seed yields the same bytes on every run, so timings stay comparable.
  std::mt19937 rng(1);
  std::string text;
  text.reserve(targetSize + 4096);
  uint32_t address = 0x1100;
  char buffer[64];
  // The size is checked only between sections of about 12 KB of text, so the result runs past the
  // target: 1 << 20 gives 86 sections.
  while (text.size() < targetSize) {
    // The sections start 0x1100 apart: 0xDD00 still fits, but 0xEE00 + 0x1000 = 0xFE00 passes
    // 0xFA00, so that one moves to 0x10000. The first test keeps later addresses from being pulled
    // back.
    if (address < 0x10000 && address + 0x1000 > 0xFA00) address = 0x10000;
    std::snprintf(buffer, sizeof buffer, "@%X\n", address);
    text += buffer;
    for (int line = 0; line < 256; ++line) {
      for (int i = 0; i < 16; ++i) {
        std::snprintf(buffer, sizeof buffer, i == 15 ? "%02X\n" : "%02X ", static_cast<unsigned>(rng() & 0xFF));
        text += buffer;
      }
    }
    address += 0x1000 + 0x100;
  }
  text += "@FFE0\n";
  // 32 bytes fill 0xFFE0 to 0xFFFF.
  for (int i = 0; i < 32; ++i) text += "FF ";
  return text + "\nq\n";
}

// Median wall time of five runs, shell and process start included; 0 stands for a failed run.
double srecCatSeconds(const std::string& path) {
  const std::string command = "srec_cat '" + path + "' -ti_txt -o /dev/null -binary";
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    runs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// The library may call this repeatedly while settling the iteration count; each call rewrites the
// file and runs srec_cat five times.
void BM_LoadTITextVsSrecCat(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("orva_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "HR 9-99.txt").string();
  const std::string file = makeFile(1 << 20);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first load.
  std::ofstream(path, std::ios::binary) << file;

  OrvaBSLHost host(nullptr);
  double hostSeconds = 0;
  int64_t loads = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    int32_t rc = host.BSLLoadTIFile(path);
    hostSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++loads;
    if (rc != kBSLOk) state.SkipWithError("BSLLoadTIFile failed");
  }
  const double hostEach = hostSeconds / static_cast<double>(std::max<int64_t>(loads, 1));
  const double srec = srecCatSeconds(path);
  // Removed before the failure check, so the early return leaves no folder behind.
  std::filesystem::remove_all(dir);
  if (srec == 0) {
    state.SkipWithError("srec_cat failed");
    return;
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["host_ms"] = hostEach * 1e3;
  state.counters["srec_cat_ms"] = srec * 1e3;
  state.counters["speedup"] = srec / hostEach;
  state.counters["peak_rss_mb"] = peakResidentMegabytes();
}
BENCHMARK(BM_LoadTITextVsSrecCat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
