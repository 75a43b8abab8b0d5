#include "orva_sim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "instrument_profile.h"
#include "sim_line.h"

namespace {

// Longest wait of the thread between looks at the line and the clock.
constexpr int kSliceMs = 40;
// While no host holds the port the master reports a hang-up at once; the
// thread then looks again after this pause instead of spinning.
constexpr int kNoHostSliceMs = 30;
// Shortest time between two rewrites of the state file during a busy exchange.
constexpr auto kStateInterval = std::chrono::milliseconds(100);

}  // namespace

OrvaSim::OrvaSim(SimOptions options)
    : options_(std::move(options)),
      start_(std::chrono::steady_clock::now()),
      line_(options_.pace, options_.answerDelayMs) {}

OrvaSim::~OrvaSim() { Stop(); }

uint64_t OrvaSim::NowUs() const {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
}

void OrvaSim::SleepUntilUs(uint64_t atUs) const { std::this_thread::sleep_until(start_ + std::chrono::microseconds(atUs)); }

std::string OrvaSim::SlaveName() const {
  const std::string prefix = "/dev/";
  return slavePath_.rfind(prefix, 0) == 0 ? slavePath_.substr(prefix.size()) : slavePath_;
}

int32_t OrvaSim::Start() {
  if (thread_.joinable() || instrument_) return -EALREADY;
  if (!CheckSimOptions(options_).empty()) return -EINVAL;
  const int32_t opened = port_.Open();
  if (opened < 0) return opened;
  slavePath_ = port_.slavePath();
  const int32_t linked = MakeLink();
  if (linked < 0) {
    port_.Close();
    return linked;
  }
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int err = errno;
    RemoveLink();
    port_.Close();
    return -err;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    instrument_ = std::make_unique<SimInstrument>(options_, *FindProfile(options_.type));
  }
  if (!options_.statePath.empty() && !WriteStateFile(StateJson())) {
    const int err = errno ? errno : EIO;
    Stop();
    instrument_.reset();
    return -err;
  }
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {
    Stop();
    instrument_.reset();
    return -(e.code().value() ? e.code().value() : EAGAIN);
  }
  return 1;
}

int32_t OrvaSim::MakeLink() {
  if (options_.linkPath.empty()) return 1;
  struct stat st {};
  if (lstat(options_.linkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return -EEXIST;
    ::unlink(options_.linkPath.c_str());
  }
  if (symlink(slavePath_.c_str(), options_.linkPath.c_str()) != 0) return -errno;
  linkMade_ = true;
  return 1;
}

void OrvaSim::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    Wake();
    thread_.join();
    Publish();
  }
  port_.Close();
  RemoveLink();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void OrvaSim::Wake() {
  if (wake_[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
  }
}

void OrvaSim::PowerCycle() {
  powerCycle_ = true;
  Wake();
}

int32_t OrvaSim::Replug() {
  if (!thread_.joinable()) return -ESRCH;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (instrument_->mode() != SimMode::Unplugged) return 0;
    replugResult_ = 0;
  }
  replug_ = true;
  Wake();
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait_for(lock, std::chrono::seconds(5), [this] { return replugResult_ != 0; });
  return replugResult_ != 0 ? replugResult_ : -ETIMEDOUT;
}

void OrvaSim::PlugIn() {
  int32_t result = port_.open() ? 1 : port_.Open();
  std::lock_guard<std::mutex> lock(mu_);
  if (result > 0) {
    slavePath_ = port_.slavePath();
    result = MakeLink();
    if (result < 0) port_.Close();
  }
  if (result > 0) {
    // The new master reports a hang-up until a host opens the port.
    hungUp_ = true;
    instrument_->PlugIn(NowMs());
  }
  replugResult_ = result;
}

void OrvaSim::EraseInformationFlash() {
  eraseInformation_ = true;
  Wake();
}

SimSnapshot OrvaSim::Snapshot() const {
  std::lock_guard<std::mutex> lock(mu_);
  return instrument_ ? instrument_->Snapshot(NowMs()) : SimSnapshot{};
}

std::string OrvaSim::StateJson() const { return SnapshotJson(Snapshot()); }

bool OrvaSim::WaitFor(const std::function<bool(const SimSnapshot&)>& until, uint32_t timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(mu_);
  while (true) {
    if (instrument_ && until(instrument_->Snapshot(NowMs()))) return true;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      return instrument_ && until(instrument_->Snapshot(NowMs()));
    }
  }
}

void OrvaSim::Run() {
  while (!stopping_) {
    int timeout = kSliceMs;
    {
      std::lock_guard<std::mutex> lock(mu_);
      const uint64_t due = instrument_->NextDeadlineMs();
      if (due != 0) {
        const uint64_t now = NowMs();
        timeout = due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, kSliceMs));
      }
    }
    struct pollfd fds[2] = {{port_.fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int nfds = port_.open() ? 2 : 1;
    struct pollfd* watched = port_.open() ? fds : &fds[1];
    const int ready = poll(watched, static_cast<nfds_t>(nfds), port_.open() ? timeout : kSliceMs);
    if (ready < 0 && errno != EINTR) {
      // Not expected with these descriptors; never spin on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
      continue;
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    bool changed = false;
    bool heard = false;
    if (powerCycle_.exchange(false)) {
      std::lock_guard<std::mutex> lock(mu_);
      instrument_->PowerCycle(NowMs());
      changed = true;
    }
    if (replug_.exchange(false)) {
      PlugIn();
      changed = true;
    }
    if (eraseInformation_.exchange(false)) {
      std::lock_guard<std::mutex> lock(mu_);
      instrument_->EraseInformationFlash();
      changed = true;
    }
    if (port_.open() && line_.TakeHangUp(fds[0].revents & POLLIN, NowUs())) {
      HangUp();
      changed = true;
    }
    if (port_.open()) {
      if (fds[0].revents & (POLLHUP | POLLERR)) {
        if (!hungUp_) {
          hungUp_ = true;
          std::lock_guard<std::mutex> lock(mu_);
          instrument_->HostClosed(NowMs());
          changed = true;
        }
        struct pollfd wake {wake_[0], POLLIN, 0};
        poll(&wake, 1, kNoHostSliceMs);
      } else {
        if (hungUp_) {
          hungUp_ = false;
          std::lock_guard<std::mutex> lock(mu_);
          instrument_->HostOpened(NowMs());
          changed = true;
        }
        if (fds[0].revents & POLLIN) {
          ProcessInput();
          changed = true;
          heard = true;
        }
      }
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      const SimMode before = instrument_->mode();
      instrument_->Tick(NowMs());
      if (instrument_->mode() != before) changed = true;
    }
    Transmit();
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (instrument_->TakeHangUp()) line_.HangUpSoon(NowUs());
    }
    if (changed) {
      changed_.notify_all();
      stateDirty_ = true;
    }
    // While the host keeps talking the file is rewritten at most every
    // kStateInterval; as soon as the line is quiet it catches up.
    const auto now = std::chrono::steady_clock::now();
    if (stateDirty_ && (!heard || now - lastStateWrite_ >= kStateInterval)) {
      stateDirty_ = false;
      lastStateWrite_ = now;
      Publish();
    }
  }
}

void OrvaSim::ProcessInput() {
  char buffer[4096];
  const ssize_t n = ::read(port_.fd(), buffer, sizeof buffer);
  if (n <= 0) return;  // the host let go between poll and read: the next poll says so
  const uint32_t hostBaud = port_.HostBaud();
  // The bytes left the host at its line speed; the last one is heard only
  // when all of them have crossed the line.
  SleepUntilUs(line_.HeardAtUs(static_cast<size_t>(n), hostBaud, NowUs()));
  std::lock_guard<std::mutex> lock(mu_);
  instrument_->NoteHostBaud(hostBaud, NowMs());
  instrument_->Receive(AcrossLine(std::string(buffer, static_cast<size_t>(n)), hostBaud, instrument_->baud()), NowMs());
}

void OrvaSim::Transmit() {
  std::vector<Emission> out;
  {
    std::lock_guard<std::mutex> lock(mu_);
    out = instrument_->TakeOutput();
  }
  if (out.empty() || hungUp_ || !port_.open()) return;
  for (const TimedBytes& piece : line_.ToHost(out, port_.HostBaud(), NowUs())) {
    SleepUntilUs(piece.atUs);
    if (!port_.WriteAll(piece.bytes)) return;
  }
}

void OrvaSim::HangUp() {
  // Unplugged before the host can see the line close, so that a replug it
  // asks for meanwhile finds the instrument gone; and no one sees the state
  // "unplugged" while the port or its link is still there.
  std::lock_guard<std::mutex> lock(mu_);
  instrument_->Unplug();
  port_.Close();
  RemoveLink();
}

void OrvaSim::Publish() {
  std::string json;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!options_.statePath.empty() && instrument_) json = SnapshotJson(instrument_->Snapshot(NowMs()));
  }
  changed_.notify_all();
  if (!json.empty()) WriteStateFile(json);
}

bool OrvaSim::WriteStateFile(const std::string& json) {
  // Written beside the file and renamed over it, so a reader never sees half a state.
  const std::string temporary = options_.statePath + ".tmp";
  errno = 0;
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(json.data(), 1, json.size(), file) == json.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
    return false;
  }
  return std::rename(temporary.c_str(), options_.statePath.c_str()) == 0;
}

void OrvaSim::RemoveLink() {
  if (!linkMade_) return;
  // Only our own link goes: something else may have replaced it meanwhile.
  char target[256];
  const ssize_t n = readlink(options_.linkPath.c_str(), target, sizeof target - 1);
  if (n > 0 && std::string(target, static_cast<size_t>(n)) == slavePath_) ::unlink(options_.linkPath.c_str());
  linkMade_ = false;
}
