// Start to first frame: a fresh process that starts the framework, builds
// the main window with its start-up (settings, data folder, log, the loader
// host's check of the built-in image, the port list) and shows it, timed from
// just before the process is started until the window has painted its
// first frame. Target: 0.5 s.
//
// The program runs itself with --first-frame-child for each measurement; the
// child writes the monotonic clock at its first frame and its peak memory
// until then to standard output.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "frm_main.h"
#include "peak_memory.h"
#include "qt_settings_store.h"

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--first-frame-child";

double monotonicMs() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Once the window's first paint is done, prints the time and ends the
// event loop.
class FirstFrameWatch : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      QTimer::singleShot(0, [] {
        std::printf("%.3f %.1f\n", monotonicMs(), peakResidentMegabytes());
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  bool done_ = false;
};

int runChild(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  QTemporaryDir folder;
  QtSettingsStore settings;
  AppEnvironment environment;
  environment.dataFolder = folder.path().toStdString();
  TfrmMain window(settings, environment);
  FirstFrameWatch watch;
  window.installEventFilter(&watch);
  window.show();
  return application.exec();
}

// Runs the child and returns its first frame's time, or a negative value;
// `peakMb` receives the child's peak memory.
double childFirstFrameMs(double* startedMs, double* peakMb) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  char flag[64];
  std::snprintf(flag, sizeof flag, "%s", kChildFlag);
  char* childArgv[] = {self, flag, nullptr};
  pid_t pid = 0;
  *startedMs = monotonicMs();
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, childArgv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return -1;
  }
  char text[64] = {};
  size_t length = 0;
  ssize_t n = 0;
  while (length + 1 < sizeof text && (n = read(out[0], text + length, sizeof text - 1 - length)) > 0) length += n;
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (length == 0) return -1;
  char* end = nullptr;
  const double frameMs = std::strtod(text, &end);
  *peakMb = std::strtod(end, nullptr);
  return frameMs;
}

void BM_WindowStartToFirstFrame(benchmark::State& state) {
  double worstMs = 0;
  double peakMb = 0;
  for (auto _ : state) {
    double startedMs = 0;
    double childPeakMb = 0;
    const double frameMs = childFirstFrameMs(&startedMs, &childPeakMb);
    if (frameMs < 0) {
      state.SkipWithError("the window did not show");
      return;
    }
    const double elapsedMs = frameMs - startedMs;
    if (elapsedMs > worstMs) worstMs = elapsedMs;
    if (childPeakMb > peakMb) peakMb = childPeakMb;
    state.SetIterationTime(elapsedMs / 1e3);
  }
  state.counters["worst_ms"] = worstMs;
  state.counters["target_ms"] = 500;
  state.counters["peak_rss_mb"] = peakMb;
}
BENCHMARK(BM_WindowStartToFirstFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return runChild(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
