// Four instruments updated at once, as `orvabsl-cli update --port ... --port
// ...` runs them: virtual HandReads 1.37 whose lines are paced at 9600
// baud, 10 bits a byte. The time is on the wire, so four at once should take
// about as long as one: the counters set the parallel run's wall time
// against one update's, measured first on the same kind of line, and the
// host's CPU time against the wall time. The instruments run in a child
// process, so the CPU time counted is the updater's alone.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "cli_context.h"
#include "orva_sim.h"
#include "parallel_update.h"
#include "update_console.h"

namespace {

constexpr int kInstruments = 4;

double processCpuSeconds() {
  struct timespec t {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The virtual instruments in a child process, until it is ended.
class InstrumentsElsewhere {
 public:
  InstrumentsElsewhere() {
    int link[2];
    if (pipe(link) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(link[0]);
      std::vector<std::unique_ptr<OrvaSim>> sims;
      std::string paths;
      for (int i = 0; i < kInstruments; ++i) {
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

void BM_FourHandReadsAtOncePaced(benchmark::State& state) {
  for (auto _ : state) {
    BenchFolder folder;
    InstrumentsElsewhere instruments;
    if (instruments.ports().size() != kInstruments) {
      state.SkipWithError("the virtual instruments did not start");
      return;
    }
    std::string err;
    UpdateAsk one;
    one.port = instruments.ports()[0];
    uint32_t start = DSMilliseconds();
    if (runUpdate(folder, one, false, &err) != 0) {
      state.SkipWithError(("the single update failed: " + err).c_str());
      return;
    }
    const double singleMs = DSMilliseconds() - start;

    UpdateAsk all;
    all.ports = instruments.ports();
    start = DSMilliseconds();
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

}  // namespace

BENCHMARK_MAIN();
