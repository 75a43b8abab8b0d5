#include "fake_line.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "orva_serial.h"
#include "timing.h"

namespace {

struct Line {
  std::vector<std::string_view> answers;
  size_t next = 0;
  uint32_t clockMs = 0;
  EventPumpHook pump;
};

Line& line() {
  static Line state;
  return state;
}

// Stands for the descriptor of an open port; never passed to the system.
constexpr int kFakeDescriptor = 1000;

}  // namespace

void FakeLineLoad(std::string_view input) {
  Line& l = line();
  l.answers.clear();
  l.next = 0;
  size_t from = 0;
  for (size_t at = 0; at <= input.size(); ++at) {
    if (at == input.size() || input[at] == '\0') {
      l.answers.push_back(input.substr(from, at - from));
      from = at + 1;
    }
  }
}

// The clock: every reading moves it on by a millisecond, so a loop that
// waits for time to pass always ends.
uint32_t DSMilliseconds() { return ++line().clockMs; }
void DSPause(uint32_t ms) { line().clockMs += ms; }
void DSRunEventPump(uint32_t ms) { line().clockMs += ms; }
void DSProcessPendingEvents() {}
EventPumpHook DSSetEventPump(EventPumpHook hook) { return std::exchange(line().pump, std::move(hook)); }
bool DSHasEventPump() { return static_cast<bool>(line().pump); }
int DSTimeZoneOffset() { return 0; }

std::string SerialDevicePath(const std::string& portName) { return portName; }
int32_t SerialProbePort(const std::string&) { return 1; }

OrvaSerial::OrvaSerial(OrvaLog* log) : log_(log) {}

OrvaSerial::~OrvaSerial() {
  if (ownsBuffer_) delete[] readBuffer_;
}

void OrvaSerial::InstallReadBuffer(char* buffer) {
  if (ownsBuffer_) delete[] readBuffer_;
  readBuffer_ = buffer;
  ownsBuffer_ = false;
}

// The link's own log lines tell of the real port; the fake line writes none.
void OrvaSerial::LogPort(uint32_t, const char*, ...) const {}

int32_t OrvaSerial::DSOpen(const std::string& portName, int32_t baud) {
  portName_ = portName;
  baudRate_ = baud == 0 ? 9600 : baud;
  fd_ = kFakeDescriptor;
  if (!readBuffer_) {
    readBuffer_ = new char[kReadBufferSize];
    ownsBuffer_ = true;
  }
  readBuffer_[0] = '\0';
  pending_ = false;
  return 1;
}

int32_t OrvaSerial::DSClose() {
  if (fd_ < 0) return 0;
  fd_ = -1;
  return 1;
}

int32_t OrvaSerial::DSWrite(const void*, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  if (fd_ < 0) return kSerialPortFailed;
  if (written) *written = count;
  return static_cast<int32_t>(count);
}

// The next answer arrives whole; one that lacks `ch` is waited out.
int32_t OrvaSerial::DSWait(uint32_t msTimeout, char ch) {
  if (fd_ < 0) return kSerialPortFailed;
  if (!readBuffer_) return kSerialNoBuffer;
  Line& l = line();
  std::string_view answer = l.next < l.answers.size() ? l.answers[l.next++] : std::string_view();
  if (answer.size() > kReadBufferSize - 1) answer = answer.substr(0, kReadBufferSize - 1);
  answer.copy(readBuffer_, answer.size());
  readBuffer_[answer.size()] = '\0';
  if (!answer.empty() && answer.find(ch) != std::string_view::npos) {
    pending_ = true;
    return static_cast<unsigned char>(ch);
  }
  l.clockMs += msTimeout;
  return 0;
}

// Hands out what the wait collected, as the real link does; nothing more
// arrives afterwards.
int32_t OrvaSerial::DSRead(void* destination, uint32_t capacity, uint32_t* count) {
  if (count) *count = 0;
  if (!readBuffer_) return kSerialNoBuffer;
  uint32_t copied = 0;
  if (readBuffer_[0] != '\0') {
    size_t k = strnlen(readBuffer_, kReadBufferSize);
    if (k > capacity) k = capacity;
    std::memcpy(destination, readBuffer_, k);
    copied = static_cast<uint32_t>(k);
    readBuffer_[0] = '\0';
  }
  pending_ = false;
  if (count) *count = copied;
  if (copied == 0 && fd_ < 0) return kSerialPortFailed;
  return static_cast<int32_t>(copied);
}

int32_t OrvaSerial::DSPurge(int) {
  if (readBuffer_) readBuffer_[0] = '\0';
  return 0;
}

int32_t OrvaSerial::DSHostBaud(int32_t rate) {
  if (rate == baudRate_) return 0;
  if (fd_ < 0) return kSerialPortFailed;
  baudRate_ = rate;
  return 1;
}
