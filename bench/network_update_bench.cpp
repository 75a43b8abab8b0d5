// A whole update of a virtual HandRead 1.37 paced at 9600 baud, 10 bits a
// byte, once on its pseudo-terminal and once through ser2net on loopback as
// an rfc2217:// port (chardelay off), by the updater's own logic. The
// counters give both times and their ratio: what the serial device server
// and the network add to an update (target: within 3 %).
#include <benchmark/benchmark.h>

#include <string>

#include "orva_sim.h"
#include "paced_update.h"
#include "peak_memory.h"
#include "ser2net_server.h"

namespace {

void BM_UpdateHandReadPacedOverRfc2217(benchmark::State& state) {
  for (auto _ : state) {
    OrvaSim local(PacedHandRead());
    OrvaSim served(PacedHandRead());
    if (local.Start() < 0 || served.Start() < 0) {
      state.SkipWithError("orva-sim did not start");
      return;
    }
    BenchFolder folder;
    Ser2netServer server(served.SlavePath(), folder.path + "/ser2net");
    const std::string failure = server.Start();
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    const PacedUpdate direct = RunPacedUpdate(local.SlavePath());
    const PacedUpdate network = RunPacedUpdate(server.PortName());
    if (direct.result != 1 || network.result != 1) {
      state.SkipWithError(("update failed: " + direct.messages + network.messages).c_str());
      return;
    }
    state.counters["pty_s"] = direct.wallMs / 1e3;
    state.counters["rfc2217_s"] = network.wallMs / 1e3;
    state.counters["ratio"] = network.wallMs / direct.wallMs;
    state.counters["over_pty_pct"] = (network.wallMs / direct.wallMs - 1) * 100;
    state.counters["host_cpu_pct"] = network.cpuMs / network.wallMs * 100;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
  }
}
BENCHMARK(BM_UpdateHandReadPacedOverRfc2217)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
