// Input latency of the window during an upload: the demo's virtual HandRead
// paces its line at 9600 baud, Start is pressed, and while the status line
// says the firmware is being uploaded another thread posts an event to the
// window's thread every 20 ms, as the window system does with the user's
// input. Each event's time from posting to being handled is one sample;
// the run goes to its end. Target: 99th percentile under 150 ms.
//
// The same while the version check the user asked for waits on a service
// that holds its answer (run through tests/gui/held_service.py, which names
// the service in ORVA_HELD_SERVICE): the events the window handles while the
// request waits.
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
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "demo_instrument.h"
#include "frm_main.h"
#include "line_clock.h"
#include "frm_web.h"
#include "gui_event_pump.h"
#include "orva_log.h"
#include "timing.h"
#include "web_box.h"
#include "peak_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPostEvery = std::chrono::milliseconds(20);
constexpr const char* kUploadStatus = "Uploading new firmware code...";

const QEvent::Type kProbeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct ProbeEvent : QEvent {
  explicit ProbeEvent(Clock::time_point posted) : QEvent(kProbeEvent), posted(posted) {}
  Clock::time_point posted;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

// Takes the probes on the window's thread; counts those handled during the
// upload.
class ProbeReceiver : public QObject {
 public:
  explicit ProbeReceiver(std::function<bool()> measuring) : measuring_(std::move(measuring)) {}
  std::vector<double> latenciesMs;

  bool event(QEvent* event) override {
    if (event->type() != kProbeEvent) return QObject::event(event);
    const auto* probe = static_cast<ProbeEvent*>(event);
    if (measuring_()) {
      latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - probe->posted).count());
    }
    return true;
  }

 private:
  std::function<bool()> measuring_;
};

// Posts a probe to `receiver` every 20 ms from a thread of its own, as the
// window system does with the user's input, while it lives.
class ProbePoster {
 public:
  explicit ProbePoster(ProbeReceiver& receiver)
      : thread_([this, &receiver] {
          while (posting_) {
            QCoreApplication::postEvent(&receiver, new ProbeEvent(Clock::now()));
            std::this_thread::sleep_for(kPostEvery);
          }
        }) {}
  ~ProbePoster() {
    posting_ = false;
    thread_.join();
  }

 private:
  std::atomic<bool> posting_{true};
  std::thread thread_;
};

void ReportLatencies(benchmark::State& state, const std::vector<double>& latenciesMs) {
  state.counters["samples"] = static_cast<double>(latenciesMs.size());
  state.counters["p50_ms"] = percentile(latenciesMs, 0.50);
  state.counters["p99_ms"] = percentile(latenciesMs, 0.99);
  state.counters["max_ms"] = percentile(latenciesMs, 1.0);
  state.counters["target_p99_ms"] = 150;
  state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

// The application the cases share, offscreen where there is no display.
QApplication& Application() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static int argc = 1;
  static char name[] = "window_input_latency_bench";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
  return application;
}

void BM_InputLatencyDuringPacedUpload(benchmark::State& state) {
  QApplication& application = Application();

  for (auto _ : state) {
    QTemporaryDir folder;
    std::unique_ptr<SimHost> sim = MakeDemoInstrument(true, SystemClock());
    if (sim->Start() < 0) {
      state.SkipWithError("the virtual instrument did not start");
      return;
    }
    MemorySettingsStore settings;
    AppEnvironment environment;
    environment.dataFolder = folder.path().toStdString();
    TfrmMain window(settings, environment);
    window.SetDialogHook([](QDialog& dialog) { dialog.accept(); });
    window.show();
    window.app().AddExtraPort(sim->PortName(), DemoPortDisplayName(*sim));
    auto* status = window.findChild<QLabel*>("statusText");
    ProbeReceiver receiver([status] { return status->text() == kUploadStatus; });
    auto poster = std::make_unique<ProbePoster>(receiver);
    // Ends once the run has.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&window] {
      if (window.app().lastResult() != 0 && !window.app().updating()) QCoreApplication::quit();
    });
    watch.start();
    QTimer::singleShot(1000, window.findChild<QPushButton*>("btnStart"), &QPushButton::click);
    application.exec();
    poster.reset();
    sim.reset();

    if (receiver.latenciesMs.empty()) {
      state.SkipWithError("the upload was not reached");
      return;
    }
    ReportLatencies(state, receiver.latenciesMs);
  }
}
BENCHMARK(BM_InputLatencyDuringPacedUpload)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_InputLatencyWhileAVersionCheckWaits(benchmark::State& state) {
  const QByteArray service = qgetenv("ORVA_HELD_SERVICE");
  if (service.isEmpty()) {
    state.SkipWithError("run through tests/gui/held_service.py, which names the service");
    return;
  }
  Application();
  // The window's events run while a request waits, as the main window sets up.
  const EventPumpHook before = DSSetEventPump(PumpWindowEvents);
  for (auto _ : state) {
    QTemporaryDir folder;
    OrvaLog log(folder.filePath("errors.txt").toStdString(), kLogDetail);
    TfrmWeb web(&log, nullptr);
    WebSettings settings;
    settings.service = service.toStdString();
    web.SetWebSettings(settings);
    web.SetBoxHandler([](const WebBox&) { return false; });
    bool waiting = false;
    ProbeReceiver receiver([&waiting] { return waiting; });
    auto poster = std::make_unique<ProbePoster>(receiver);
    waiting = true;
    web.CheckVersion(138, "/versionfinder/HandRead-Firmware.html", false, "HandRead Firmware Updater");
    waiting = false;
    poster.reset();
    if (receiver.latenciesMs.empty()) {
      state.SkipWithError("no event was handled while the check waited");
      break;
    }
    ReportLatencies(state, receiver.latenciesMs);
  }
  DSSetEventPump(before);
}
BENCHMARK(BM_InputLatencyWhileAVersionCheckWaits)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
