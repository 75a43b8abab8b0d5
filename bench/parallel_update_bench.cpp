// Four instruments updated at once, as `orvabsl-cli update --port ... --port
// ...` runs them, and sixteen plugged in at once into the station (`station
// --record`, on a fake machine's port list): virtual HandReads 1.37 whose
// lines are paced at 9600 baud, 10 bits a byte. The time is on the wire, so
// four or sixteen at once should take about as long as one (sixteen: at most
// 5 % longer): the counters set the wall time of the runs at once against
// one update's, measured first on the same kind of line, and the host's CPU
// time against the wall time; the station's peak memory is the process's.
// The instruments run in a child process, so the CPU time counted is the
// updater's alone.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_folder.h"
#include "cli_context.h"
#include "cli_runner.h"
#include "fake_machine.h"
#include "orva_sim.h"
#include "parallel_update.h"
#include "peak_memory.h"
#include "run_record_file.h"
#include "update_console.h"

namespace {

double processCpuSeconds() {
  struct timespec t {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The virtual instruments in a child process, until it is ended.
class InstrumentsElsewhere {
 public:
  explicit InstrumentsElsewhere(int count) {
    int link[2];
    if (pipe(link) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(link[0]);
      std::vector<std::unique_ptr<OrvaSim>> sims;
      std::string paths;
      for (int i = 0; i < count; ++i) {
        SimOptions options;
        options.version = "1.37";
        options.serialNumber = "HR-B" + std::to_string(i);
        options.pace = true;
        sims.push_back(std::make_unique<OrvaSim>(options));
        if (sims.back()->Start() < 0) _exit(1);
        paths += sims.back()->SlavePath() + "\n";
      }
      if (write(link[1], paths.data(), paths.size()) < 0) _exit(1);
      close(link[1]);
      for (;;) pause();
    }
    close(link[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(link[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(link[0]);
    std::istringstream lines(text);
    for (std::string path; std::getline(lines, path);) ports_.push_back(path);
  }
  ~InstrumentsElsewhere() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  const std::vector<std::string>& ports() const { return ports_; }

 private:
  pid_t child_ = -1;
  std::vector<std::string> ports_;
};

// Runs `ask` as `orvabsl-cli update` would; returns the exit status.
int runUpdate(const BenchFolder& folder, const UpdateAsk& ask, bool several, std::string* err) {
  std::ostringstream out, errors;
  CliGlobalOptions options;
  options.dataDir = folder.path;
  CliEnvironment environment{&out, &errors, {folder.path + "/no-sysfs", folder.path + "/no-dev"}, {}};
  CliContext context(options, environment);
  if (context.Prepare() < 0) return -1;
  const int status = several ? RunParallelUpdate(context, ask) : RunConsoleUpdate(context, ask);
  *err = errors.str() + out.str();
  return status;
}

// One update of the first instrument alone: its wall time in milliseconds,
// or a negative figure when it failed.
double singleUpdateMs(const BenchFolder& folder, const std::string& port, std::string* err) {
  UpdateAsk one;
  one.port = port;
  const uint32_t start = DSMilliseconds();
  if (runUpdate(folder, one, false, err) != 0) return -1;
  return DSMilliseconds() - start;
}

void BM_FourHandReadsAtOncePaced(benchmark::State& state) {
  constexpr size_t kInstruments = 4;
  for (auto _ : state) {
    BenchFolder folder;
    InstrumentsElsewhere instruments(kInstruments);
    if (instruments.ports().size() != kInstruments) {
      state.SkipWithError("the virtual instruments did not start");
      return;
    }
    std::string err;
    const double singleMs = singleUpdateMs(folder, instruments.ports()[0], &err);
    if (singleMs < 0) {
      state.SkipWithError(("the single update failed: " + err).c_str());
      return;
    }

    UpdateAsk all;
    all.ports = instruments.ports();
    const uint32_t start = DSMilliseconds();
    const double cpuStart = processCpuSeconds();
    if (runUpdate(folder, all, true, &err) != 0) {
      state.SkipWithError(("the parallel update failed: " + err).c_str());
      return;
    }
    const double parallelMs = DSMilliseconds() - start;
    const double cpuMs = (processCpuSeconds() - cpuStart) * 1e3;
    state.counters["single_s"] = singleMs / 1e3;
    state.counters["parallel_s"] = parallelMs / 1e3;
    state.counters["over_single_pct"] = (parallelMs / singleMs - 1) * 100;
    state.counters["host_cpu_pct_of_core"] = cpuMs / parallelMs * 100;
  }
}
BENCHMARK(BM_FourHandReadsAtOncePaced)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

size_t recordedRuns(const std::string& record, size_t* updated) {
  std::vector<RunRecord> records;
  ReadRunRecords(record, &records);
  *updated = 0;
  for (const RunRecord& r : records) *updated += r.result > 0;
  return records.size();
}

void BM_SixteenHandReadsOnTheStationPaced(benchmark::State& state) {
  constexpr size_t kInstruments = 16;
  for (auto _ : state) {
    BenchFolder folder;
    InstrumentsElsewhere instruments(kInstruments);
    if (instruments.ports().size() != kInstruments) {
      state.SkipWithError("the virtual instruments did not start");
      return;
    }
    std::string err;
    const double singleMs = singleUpdateMs(folder, instruments.ports()[0], &err);
    if (singleMs < 0) {
      state.SkipWithError(("the single update failed: " + err).c_str());
      return;
    }

    // The station, until Ctrl-C; all sixteen plugged in at once.
    FakeMachine machine;
    const std::string record = folder.path + "/record.jsonl";
    void (*previousInterrupt)(int) = signal(SIGINT, SIG_IGN);
    CliOutcome outcome{};
    std::thread station([&] {
      outcome = RunCliInProcess({"--data-dir", folder.path + "/station", "station", "--record", record},
                                machine.options());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint32_t start = DSMilliseconds();
    const double cpuStart = processCpuSeconds();
    for (size_t i = 0; i < kInstruments; ++i) {
      machine.plugTerminal("ttyUSB" + std::to_string(i), instruments.ports()[i]);
    }
    size_t updated = 0;
    // Sixteen paced updates take minutes; half an hour means the station is stuck.
    while (recordedRuns(record, &updated) < kInstruments && DSMilliseconds() - start < 30 * 60 * 1000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double stationMs = DSMilliseconds() - start;
    const double cpuMs = (processCpuSeconds() - cpuStart) * 1e3;
    kill(getpid(), SIGINT);
    station.join();
    signal(SIGINT, previousInterrupt);
    if (updated != kInstruments) {
      state.SkipWithError(("not every instrument was updated: " + outcome.err).c_str());
      return;
    }
    state.counters["single_s"] = singleMs / 1e3;
    state.counters["sixteen_s"] = stationMs / 1e3;
    state.counters["over_single_pct"] = (stationMs / singleMs - 1) * 100;
    state.counters["station_cpu_s"] = cpuMs / 1e3;
    state.counters["station_cpu_pct_of_core"] = cpuMs / stationMs * 100;
    state.counters["peak_resident_mb"] = peakResidentMegabytes();
  }
}
BENCHMARK(BM_SixteenHandReadsOnTheStationPaced)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
