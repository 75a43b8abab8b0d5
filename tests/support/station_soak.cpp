/*
 * Runs the station on a thread of its own while the calling thread plugs simulated instruments
 * into a fake machine, one at a time. The record file is the only sign of progress between the
 * two: each plug-in waits until the file has grown by one run before the port is pulled.
 * Descriptors and threads are counted with the station idle before the first instrument and after
 * the last, memory after each instrument. An interrupt then ends the station, and its outcome is
 * read once the thread has been joined.
 */
#include "station_soak.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "cli_runner.h"
#include "fake_machine.h"
#include "line_clock.h"
#include "orva_sim.h"
#include "run_record_file.h"

namespace {

constexpr const char* kPort = "ttyUSB0";
// Longer than the station's look at the port list: a port pulled out and
// plugged in again is seen as both.
constexpr std::chrono::milliseconds kReplugGap{600};

// Listing /proc/self/fd opens a descriptor that is itself counted; this happens at the start and
// at the end alike, so the difference is unaffected. A folder that cannot be opened gives 0.
size_t entriesIn(const char* folder) {
  std::error_code error;
  size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

double residentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    // The file is read word by word, and the word after this key is the size in kilobytes.
    if (key == "VmRSS:") {
      double kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return 0;
}

// The system's clock with each pause shortened.
class ShortPauseClock : public LineClock {
 public:
  // A divisor of 0 counts as 1, which leaves pauses at full length and avoids a division by zero.
  explicit ShortPauseClock(uint32_t divisor) : divisor_(divisor == 0 ? 1 : divisor) {}
  uint32_t Milliseconds() override { return SystemClock().Milliseconds(); }
  void Sleep(uint32_t ms) override { SystemClock().Sleep(ms); }
  // Whole-number division: with a divisor of 20, a pause of 1000 ms becomes 50 and one under 20 ms
  // becomes 0. Sleep is not shortened.
  void Pause(uint32_t ms) override { LineClock::Pause(ms / divisor_); }

 private:
  uint32_t divisor_;
};

size_t recordCount(const std::string& path) {
  std::vector<RunRecord> records;
  ReadRunRecords(path, &records);
  return records.size();
}

// Waits until the record holds `count` runs: false after 60 s.
bool awaitRecords(const std::string& path, size_t count) {
  for (int tries = 0; tries < 1200; ++tries) {
    if (recordCount(path) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Waits until the station's threads and descriptors settle at what they
// were when it was idle.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(800)); }

}  // namespace

SoakFigures RunStationSoak(const SoakPlan& plan) {
  SoakFigures figures;
  FakeMachine machine;
  ShortPauseClock clock(plan.pauseDivisor);
  const std::string record = plan.folder + "/record.jsonl";
  // The station takes Ctrl-C while it runs; none may end the program.
  void (*previousInterrupt)(int) = signal(SIGINT, SIG_IGN);
  // The station's thread writes this, so it may be read only after the join.
  CliOutcome outcome{};
  std::thread station([&] {
    outcome = RunCliInProcess({"--log", plan.folder + "/errors.txt", "--data-dir", plan.folder + "/data", "station",
                               "--record", record},
                              machine.options(), &clock);
  });
  settle();
  figures.descriptorsAtStart = entriesIn("/proc/self/fd");
  figures.threadsAtStart = entriesIn("/proc/self/task");

  // Counts plug-ins, not instruments: 300 instruments with every 25th cut off make 12 second
  // plug-ins, so 312 runs.
  size_t expected = 0;
  for (size_t i = 1; i <= plan.instruments && figures.problem.empty(); ++i) {
    SimOptions options;
    options.version = "1.37";
    options.serialNumber = "HR-S" + std::to_string(i);
    options.timeScale = 0.05;
    const bool cut = plan.cutEvery != 0 && i % plan.cutEvery == 0;
    if (cut) options.faults.cutAfterFrames = 200;
    auto sim = std::make_unique<OrvaSim>(options);
    if (sim->Start() != 1) {
      figures.problem = "instrument " + std::to_string(i) + " did not start";
      break;
    }
    for (int plugIn = 0; plugIn < (cut ? 2 : 1); ++plugIn) {
      // The same simulator comes back for the second plug-in, so the run continues with the
      // instrument that was cut off.
      if (plugIn == 1) sim->PowerCycle();
      machine.plugTerminal(kPort, sim->SlavePath());
      if (!awaitRecords(record, ++expected)) {
        figures.problem = "instrument " + std::to_string(i) + " was not recorded";
        // This leaves only the inner loop; the memory figures are still taken for this instrument,
        // and the outer loop then stops because problem is set.
        break;
      }
      machine.unplug(kPort);
      std::this_thread::sleep_for(kReplugGap);
    }
    // The simulator goes before memory is measured, or its own buffers would count as the
    // station's.
    sim.reset();
    figures.residentKilobytes.push_back(residentKilobytes());
    figures.heapBytes.push_back(static_cast<double>(mallinfo2().uordblks));
  }
  settle();
  figures.descriptorsAtEnd = entriesIn("/proc/self/fd");
  figures.threadsAtEnd = entriesIn("/proc/self/task");

  // The station runs until it is interrupted, so the join would wait forever without this. It
  // comes after the closing counts, which need the station still running.
  kill(getpid(), SIGINT);
  station.join();
  signal(SIGINT, previousInterrupt);
  figures.status = outcome.status;
  figures.err = outcome.err;
  std::vector<RunRecord> records;
  ReadRunRecords(record, &records);
  figures.records = records.size();
  // A run counts as updated when its result is above 0.
  for (const RunRecord& r : records) figures.updated += r.result > 0;
  return figures;
}
