/*
 * Runs the instrument without a thread of its own: the port calls in with the current time when
 * the host opens, closes, writes or waits, and those calls move the instrument on. Receive only
 * queues bytes with the time they will have crossed the line; Act hands over those that are due,
 * ticks the instrument and passes its answers to the port through Deliver. NextActionMs tells when
 * Act next has something to do. One mutex guards the instrument and the queue, and Deliver and
 * HangUp expect it to be held.
 */
#include "memory_sim.h"

#include <algorithm>
#include <cerrno>

#include "instrument_profile.h"
#include "line_clock.h"

namespace {

// Steps of WaitFor between looks at the state.
constexpr uint64_t kWaitSliceMs = 10;

// Rounded up so that nothing happens before its time: 12300 us falls due at 13 ms, not 12.
uint64_t CeilMs(uint64_t us) { return (us + 999) / 1000; }

}  // namespace

MemorySim::MemorySim(SimOptions options, std::string name, LineClock& clock)
    : options_(std::move(options)),
      portName_(MemoryPort::kPrefix + name),
      clock_(clock),
      line_(options_.pace, options_.answerDelayMs) {}

MemorySim::~MemorySim() = default;

int32_t MemorySim::Start() {
  if (port_) return -EALREADY;
  if (!CheckSimOptions(options_).empty()) return -EINVAL;
  {
    // The instrument must exist before the port does, because HostOpened uses it as soon as a host
    // can open the line.
    std::lock_guard<std::mutex> lock(mu_);
    instrument_ = std::make_unique<SimInstrument>(options_, *FindProfile(options_.type));
  }
  port_ = std::make_unique<MemoryPort>(portName_.substr(std::char_traits<char>::length(MemoryPort::kPrefix)), *this,
                                       clock_);
  if (!port_->registered()) {
    port_.reset();
    return -EEXIST;
  }
  return 1;
}

SimSnapshot MemorySim::Snapshot() const {
  std::lock_guard<std::mutex> lock(mu_);
  return instrument_ && port_ ? instrument_->Snapshot(port_->Now()) : SimSnapshot{};
}

bool MemorySim::WaitFor(const std::function<bool(const SimSnapshot&)>& until, uint32_t timeoutMs) const {
  if (!port_) return false;
  const uint64_t deadline = port_->Now() + timeoutMs;
  for (;;) {
    // The mutex is not held across this call or the sleep, since the port may call back into Act,
    // which takes it. The condition is tested before the deadline, so a timeout of 0 still tests
    // once; one of 25 ms asks for sleeps of at most 10, 10 and 5.
    port_->CatchUp();
    if (until(Snapshot())) return true;
    const uint64_t now = port_->Now();
    if (now >= deadline) return false;
    clock_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(deadline - now, kWaitSliceMs)));
  }
}

void MemorySim::PowerCycle() {
  std::lock_guard<std::mutex> lock(mu_);
  if (instrument_ && port_) instrument_->PowerCycle(port_->Now());
}

int32_t MemorySim::Replug() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!instrument_ || !port_ || instrument_->mode() != SimMode::Unplugged) return 0;
  heard_.clear();
  port_->Plug();
  instrument_->PlugIn(port_->Now());
  return 1;
}

void MemorySim::EraseInformationFlash() {
  std::lock_guard<std::mutex> lock(mu_);
  if (instrument_) instrument_->EraseInformationFlash();
}

void MemorySim::HostOpened(MemoryPort& port, uint32_t baud, uint64_t nowMs) {
  std::lock_guard<std::mutex> lock(mu_);
  instrument_->HostOpened(nowMs);
  instrument_->NoteHostBaud(baud, nowMs);
  Deliver(port, nowMs);
}

void MemorySim::HostClosed(MemoryPort& port, uint64_t nowMs) {
  std::lock_guard<std::mutex> lock(mu_);
  // What the host wrote and the instrument had not yet heard is lost with
  // the line, as it is when a local port closes.
  heard_.clear();
  instrument_->HostClosed(nowMs);
  Deliver(port, nowMs);
}

void MemorySim::HostRate(MemoryPort& port, uint32_t baud, uint64_t nowMs) {
  std::lock_guard<std::mutex> lock(mu_);
  instrument_->NoteHostBaud(baud, nowMs);
  Deliver(port, nowMs);
}

void MemorySim::Receive(MemoryPort& port, const std::string& bytes, uint64_t nowMs) {
  std::lock_guard<std::mutex> lock(mu_);
  if (line_.TakeHangUp(true, nowMs * 1000)) {
    HangUp(port);
    return;
  }
  // The rate is kept with the bytes because the host may change it before they are heard.
  heard_.push_back({bytes, port.hostBaud(), line_.HeardAtUs(bytes.size(), port.hostBaud(), nowMs * 1000)});
}

void MemorySim::Act(MemoryPort& port, uint64_t nowMs) {
  std::lock_guard<std::mutex> lock(mu_);
  if (line_.TakeHangUp(false, nowMs * 1000)) {
    HangUp(port);
    return;
  }
  while (!heard_.empty() && CeilMs(heard_.front().atUs) <= nowMs) {
    const Heard heard = std::move(heard_.front());
    heard_.pop_front();
    instrument_->NoteHostBaud(heard.hostBaud, nowMs);
    // The instrument's rate is read anew for each chunk, since an earlier one may have changed it.
    instrument_->Receive(AcrossLine(heard.bytes, heard.hostBaud, instrument_->baud()), nowMs);
  }
  instrument_->Tick(nowMs);
  Deliver(port, nowMs);
}

uint64_t MemorySim::NextActionMs() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (!instrument_ || instrument_->mode() == SimMode::Unplugged) return kNever;
  uint64_t next = kNever;
  if (!heard_.empty()) next = CeilMs(heard_.front().atUs);
  // A deadline of 0 means none and must stay out of the minimum, where it would win.
  if (const uint64_t restart = instrument_->NextDeadlineMs(); restart != 0) next = std::min(next, restart);
  if (const uint64_t hangUp = line_.HangUpDueUs(); hangUp != 0) next = std::min(next, CeilMs(hangUp));
  return next;
}

void MemorySim::Deliver(MemoryPort& port, uint64_t nowMs) {
  // Taken even while no host holds the port, so old output is dropped instead of greeting the next
  // host.
  const std::vector<Emission> out = instrument_->TakeOutput();
  if (port.held()) {
    for (const TimedBytes& piece : line_.ToHost(out, port.hostBaud(), nowMs * 1000)) {
      port.Send(piece.bytes, CeilMs(piece.atUs));
    }
  }
  if (instrument_->TakeHangUp()) line_.HangUpSoon(nowMs * 1000);
}

void MemorySim::HangUp(MemoryPort& port) {
  // Unplugged before the host can see the line close, so that a replug it
  // asks for meanwhile finds the instrument gone.
  instrument_->Unplug();
  heard_.clear();
  port.Unplug();
}
