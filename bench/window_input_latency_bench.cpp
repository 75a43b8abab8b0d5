// Input latency of the window during an upload: the demo's virtual HandRead
// paces its line at 9600 baud, Start is pressed, and while the status line
// says the firmware is being uploaded another thread posts an event to the
// window's thread every 20 ms, as the window system does with the user's
// input. Each event's time from posting to being handled is one sample;
// after 20 s of upload the run is stopped. Target: 99th percentile under
// 150 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "demo_instrument.h"
#include "frm_main.h"
#include "peak_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPostEvery = std::chrono::milliseconds(20);
constexpr double kMeasureUploadMs = 20000;
constexpr const char* kUploadStatus = "Uploading new firmware code...";

const QEvent::Type kProbeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct ProbeEvent : QEvent {
  explicit ProbeEvent(Clock::time_point posted) : QEvent(kProbeEvent), posted(posted) {}
  Clock::time_point posted;
};

// Takes the probes on the window's thread; counts those handled during the
// upload.
class ProbeReceiver : public QObject {
 public:
  explicit ProbeReceiver(const QLabel* status) : status_(status) {}
  std::vector<double> latenciesMs;

  bool event(QEvent* event) override {
    if (event->type() != kProbeEvent) return QObject::event(event);
    const auto* probe = static_cast<ProbeEvent*>(event);
    if (status_->text() == kUploadStatus) {
      latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - probe->posted).count());
    }
    return true;
  }

 private:
  const QLabel* status_;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

void BM_InputLatencyDuringPacedUpload(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static int argc = 1;
  static char name[] = "window_input_latency_bench";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  for (auto _ : state) {
    QTemporaryDir folder;
    OrvaSim sim(DemoInstrumentOptions(true));
    if (sim.Start() < 0) {
      state.SkipWithError("orva-sim did not start");
      return;
    }
    MemorySettingsStore settings;
    AppEnvironment environment;
    environment.dataFolder = folder.path().toStdString();
    TfrmMain window(settings, environment);
    window.SetDialogHook([](QDialog& dialog) { dialog.accept(); });
    window.show();
    window.app().AddExtraPort(sim.SlavePath(), DemoPortDisplayName(sim));
    auto* status = window.findChild<QLabel*>("statusText");
    ProbeReceiver receiver(status);

    std::atomic<bool> posting{true};
    std::thread poster([&] {
      while (posting) {
        QCoreApplication::postEvent(&receiver, new ProbeEvent(Clock::now()));
        std::this_thread::sleep_for(kPostEvery);
      }
    });
    // Stops the run once the upload has been measured long enough.
    Clock::time_point uploadStart{};
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      UpdaterApp& app = window.app();
      if (status->text() == kUploadStatus && uploadStart == Clock::time_point{}) uploadStart = Clock::now();
      if (uploadStart != Clock::time_point{} &&
          std::chrono::duration<double, std::milli>(Clock::now() - uploadStart).count() > kMeasureUploadMs) {
        app.state().keepGoing = false;
      }
      if (app.lastResult() != 0 && !app.state().updating) QCoreApplication::quit();
    });
    watch.start();
    QTimer::singleShot(1000, window.findChild<QPushButton*>("btnStart"), &QPushButton::click);
    application.exec();
    posting = false;
    poster.join();
    sim.Stop();

    if (receiver.latenciesMs.empty()) {
      state.SkipWithError("the upload was not reached");
      return;
    }
    state.counters["samples"] = static_cast<double>(receiver.latenciesMs.size());
    state.counters["p50_ms"] = percentile(receiver.latenciesMs, 0.50);
    state.counters["p99_ms"] = percentile(receiver.latenciesMs, 0.99);
    state.counters["max_ms"] = percentile(receiver.latenciesMs, 1.0);
    state.counters["target_p99_ms"] = 150;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
  }
}
BENCHMARK(BM_InputLatencyDuringPacedUpload)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
