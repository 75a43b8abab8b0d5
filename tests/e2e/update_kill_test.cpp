// The updater killed in the middle of an update, at every step that changes
// the instrument and inside the longest ones: the command line and the
// window (offscreen), each a process of its own, get SIGKILL while a virtual
// HandRead on a pseudo-terminal holds its answer at the step's command. The
// instrument is then switched off and on, and the next run of the command
// line must leave it with the new firmware and its own settings, and leave
// nothing in the data folder but the port's lock and the error file.
//
// The instrument runs in the test process; the stop is made at a known
// point without any help of the updater's: the instrument falls silent at
// the step's command (or the port's journal shows the step), and the test
// kills the process while it waits for the answer.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config_folder.h"
#include "data_folder.h"
#include "orva_sim.h"
#include "run_journal.h"
#include "temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Where the updater is stopped: while the instrument holds its answer to
// the `hold` command (no hold: once the journal shows `journalStep`), with
// the port's journal at `journalStep` (none: no journal yet).
struct KillPoint {
  const char* name;
  SimFaultTrigger hold;
  std::optional<JournalStep> journalStep;
  // The next run continues the update from the killed run's backup (the
  // instrument's settings were erased, or may have been).
  bool resumes;
  // Factor on the instrument's restart time: 1 where the kill must find it
  // restarting.
  double timeScale = 0.05;
};

using F = SimTriggeredFault;
using J = JournalStep;

const KillPoint kKillPoints[] = {
    // Nothing changed yet: the settings are being read.
    {"Capture", {F::Silence, "get -sn", 1}, std::nullopt, false},
    // "boot" never arrives: the old firmware keeps its settings.
    {"LoaderStart", {F::CutCable, "boot", 1}, J::kLoaderStarted, false},
    {"EraseInfo", {F::Silence, "X", 1}, J::kEraseBegun, true},
    {"UploadEarly", {F::Silence, "W", 20}, J::kEraseBegun, true},
    {"UploadLate", {F::Silence, "W", 200}, J::kEraseBegun, true},
    {"Vectors", {F::Silence, "V", 1}, J::kImageWritten, true},
    // The run waits for the new firmware to start; the instrument restarts.
    {"RestartWait", {}, J::kFirmwareRestarted, true, 1.0},
    {"Reconnect", {F::Silence, "get -ver", 2}, J::kFirmwareRestarted, true},
    {"Restore", {F::Silence, "set -sn", 1}, J::kFirmwareRestarted, true},
    {"RestoreLate", {F::Silence, "set -adc30", 1}, J::kFirmwareRestarted, true},
    // The settings are back: the next run is a whole update of the new firmware.
    {"Clock", {F::Silence, "set -sec", 1}, J::kSettingsRestored, false},
    {"EraseData", {F::Silence, "yes", 1}, J::kSettingsRestored, false},
};

// The process killed: the command line, or the window.
enum class Killed { kCommandLine, kWindow };

#ifdef UPDATE_WINDOW_PROGRAM
constexpr const char* kWindowProgram = UPDATE_WINDOW_PROGRAM;
#else
constexpr const char* kWindowProgram = nullptr;  // a build without the window
#endif

struct Case {
  KillPoint point;
  Killed killed;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.point.name) + (info.param.killed == Killed::kWindow ? "Window" : "CommandLine");
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Killed killed : {Killed::kCommandLine, Killed::kWindow}) {
    if (killed == Killed::kWindow && !kWindowProgram) continue;
    for (const KillPoint& point : kKillPoints) cases.push_back({point, killed});
  }
  return cases;
}

// A program run as a child process, its output in files.
class Child {
 public:
  Child(std::vector<std::string> args, const std::string& out, const std::string& err) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0) Kill();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0) return false;
    const pid_t ended = waitpid(pid_, &status_, WNOHANG);
    if (ended != pid_) return true;
    pid_ = -1;
    return false;
  }
  // SIGKILL, and the end reaped: whether the signal ended it.
  bool Kill() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
    return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
  }
  // Waits for the end: the exit status, or -1 after `timeout` (the process killed).
  int Wait(std::chrono::seconds timeout) {
    const auto until = Clock::now() + timeout;
    while (Running()) {
      if (Clock::now() > until) {
        Kill();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

class UpdateKillTest : public ::testing::TestWithParam<Case> {
 protected:
  TempDir dir;
  TestConfigFolder config{dir.file("config")};  // the children inherit it: the credential key stays in the test
  const std::string dataDir = dir.file("data");
  const std::string logPath = dir.file("updater.log");
  std::unique_ptr<OrvaSim> sim;

  void Plug(const KillPoint& point) {
    SimOptions options;
    options.version = "1.37";
    options.timeScale = point.timeScale;
    options.faults.trigger = point.hold;
    sim = std::make_unique<OrvaSim>(options);
    ASSERT_EQ(sim->Start(), 1);
  }

  std::vector<std::string> CommandLine() const {
    return {ORVABSL_CLI_PATH, "update", "--port", sim->PortName(), "--json", "--data-dir", dataDir, "--log", logPath};
  }
  std::unique_ptr<Child> Start(Killed killed, const std::string& tag) {
    std::vector<std::string> args = killed == Killed::kWindow
                                        ? std::vector<std::string>{kWindowProgram, sim->PortName(), dataDir}
                                        : CommandLine();
    return std::make_unique<Child>(args, dir.file(tag + ".out"), dir.file(tag + ".err"));
  }

  std::optional<JournalStep> JournalNow() const {
    RunJournal journal;
    if (!ReadRunJournal(PortJournalFileName(dataDir, "HandRead", sim->PortName()), &journal)) return std::nullopt;
    return journal.step;
  }
  // Waits until the run holds at the kill point.
  bool ReachedKillPoint(const KillPoint& point, Child& child) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until && child.Running()) {
      const bool held = point.hold.fault == F::None || sim->Snapshot().faultTriggered;
      if (held && (point.hold.fault != F::None || JournalNow() == point.journalStep)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(point.hold.fault == F::None ? 1 : 20));
    }
    return false;
  }

  // The files in the data folder but the port's lock and the error file.
  std::vector<std::string> LeftOver() const {
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir, error)) {
      const std::string path = entry.path().string();
      if (entry.path().extension() == ".lock" || path == ErrorFileIn(dataDir)) continue;
      left.push_back(entry.path().filename().string());
    }
    return left;
  }

  std::string Output(const std::string& tag) const {
    return ReadWholeFile(dir.file(tag + ".err")) + "\n--- log:\n" + ReadWholeFile(logPath);
  }
};

TEST_P(UpdateKillTest, TheNextRunCompletesTheUpdateWithTheInstrumentsOwnSettings) {
  const KillPoint& point = GetParam().point;
  ASSERT_NO_FATAL_FAILURE(Plug(point));
  const std::vector<SettingValue> before = sim->Snapshot().settings;

  {
    const std::unique_ptr<Child> killed = Start(GetParam().killed, "killed");
    ASSERT_TRUE(killed->started());
    ASSERT_TRUE(ReachedKillPoint(point, *killed)) << "the run never reached " << point.name << "\n"
                                                  << Output("killed");
    ASSERT_TRUE(killed->Kill());
  }
  EXPECT_EQ(JournalNow(), point.journalStep);
  const SimSnapshot atKill = sim->Snapshot();
  if (point.timeScale == 1.0) {
    EXPECT_EQ(atKill.mode, "restarting");
  }

  const uint32_t restarts = sim->Snapshot().restarts;
  sim->PowerCycle();
  ASSERT_TRUE(sim->WaitFor([restarts](const SimSnapshot& s) { return s.restarts > restarts; }, 10000));

  const auto started = Clock::now();
  const std::unique_ptr<Child> next = Start(Killed::kCommandLine, "next");
  ASSERT_TRUE(next->started());
  const int status = next->Wait(std::chrono::seconds(180));
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  ASSERT_EQ(status, 0) << Output("next");
  const nlohmann::json report = nlohmann::json::parse(ReadWholeFile(dir.file("next.out")));
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(report.value("resumed", false), point.resumes) << Output("next");
  EXPECT_EQ(report.value("settingsRestored", std::string("all")), "all");
  const SimSnapshot after = sim->Snapshot();
  EXPECT_EQ(after.versionText, "HR 1.38");
  EXPECT_EQ(after.settings, before);
  EXPECT_EQ(LeftOver(), std::vector<std::string>{});
  RecordProperty("resumedSeconds", std::to_string(report.value("seconds", 0u)));
  RecordProperty("resumedWallSeconds", std::to_string(wall));
  std::printf("%s: resumed run %u s (report), %.1f s (wall)\n", CaseName({GetParam(), 0}).c_str(),
              report.value("seconds", 0u), wall);
}

INSTANTIATE_TEST_SUITE_P(Stops, UpdateKillTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
