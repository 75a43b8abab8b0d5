#include "station_demo.h"

#include <chrono>

#include "demo_instrument.h"

namespace {

constexpr int kInstruments = 4;
// The instrument cut off mid-upload, and the loader frame it is cut after.
constexpr int kCutInstrument = 2;
constexpr uint32_t kCutAfterFrames = 200;
// How long a cut-off instrument stays unplugged.
constexpr int kReplugGapMs = 800;
// Longest wait for the cut, and for its run to give up on the silent line.
constexpr int kLongestWaitMs = 600000;

}  // namespace

StationDemo::StationDemo(PluggedPorts& ports, const PortsInUse& inUse, LineClock& clock, int gapMs,
                         double timeScale)
    : ports_(ports), inUse_(inUse), clock_(clock), gapMs_(gapMs), timeScale_(timeScale) {}

StationDemo::~StationDemo() {
  ending_ = true;
  if (plan_.joinable()) plan_.join();
  for (const auto& sim : sims_) ports_.Unplug(sim->PortName());
}

int32_t StationDemo::Start() {
  for (int i = 0; i < kInstruments; ++i) {
    SimOptions options = DemoInstrumentOptions(false);
    options.serialNumber = "HR-DEMO" + std::to_string(i + 1);
    options.timeScale = timeScale_;
    if (i == kCutInstrument) options.faults.cutAfterFrames = kCutAfterFrames;
    auto sim = MakeVirtualInstrument(options, "station-demo-" + std::to_string(i + 1), clock_);
    const int32_t started = sim->Start();
    if (started < 0) return started;
    sims_.push_back(std::move(sim));
  }
  return 1;
}

void StationDemo::Run() {
  plan_ = std::thread([this] { Plan(); });
}

bool StationDemo::Pause(int ms) {
  PauseUntil([] { return false; }, ms);
  return !ending_;
}

bool StationDemo::PauseUntil(const std::function<bool()>& until, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ending_ && !until() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !ending_ && until();
}

void StationDemo::Plan() {
  for (const auto& sim : sims_) {
    if (!Pause(gapMs_)) return;
    ports_.Plug(sim->PortName());
  }
  // The cut: the cable goes dead mid-upload and the instrument is unplugged;
  // once its run gave up on the silent line, it is switched off and on and
  // plugged in again.
  SimHost& cut = *sims_[kCutInstrument];
  const std::string port = cut.PortName();
  const auto wasCut = [&cut] { return cut.Snapshot().cableCut; };
  if (!PauseUntil(wasCut, kLongestWaitMs)) return;
  ports_.Unplug(port);
  if (!PauseUntil([this, &port] { return !inUse_.Holds(port); }, kLongestWaitMs) || !Pause(kReplugGapMs)) return;
  cut.PowerCycle();
  ports_.Plug(port);
}
