/*
 * Runs one port through a SerialLine: opening replaces a line already held, and writes, waits and
 * reads go through it until it is closed. DSWait gathers input into readBuffer_ as zero-terminated
 * text and DSRead hands it out; pending_ tells DSRead that the wait was satisfied, so it need not
 * ask the port for more. Writing keeps one deadline for handing over the bytes and for draining
 * them, cut into slices in which the event pump can run. baudRate_ follows the rate the line
 * accepted and sizes the drain waits.
 */
#include "orva_serial.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>

#include "line_forms.h"

namespace {

constexpr uint32_t kReadSliceMs = 100;
// At 9600 baud a character of 10 bits takes about 1.04 ms, so 10 ms a byte leaves wide room.
constexpr uint32_t kWriteMsPerByte = 10;
constexpr uint32_t kWriteConstantMs = 100;
constexpr uint32_t kWriteSliceMs = 100;  // longest a write waits before the event pump runs again
constexpr uint32_t kQuietStepMs = 200;   // a step of a long wait in which nothing arrived
constexpr uint32_t kPumpSliceMs = 10;    // longest the event pump runs while a wait could end
constexpr uint32_t kBitsPerCharacter = 10;  // start bit, 8 data bits, stop bit
// Taken when DSOpen is given 0, and by DrainOutput as its divisor when no positive rate is known.
constexpr int32_t kDefaultBaud = 9600;

}  // namespace

int32_t SerialProbePort(const std::string& portName, LineOpenFailure* failure) {
  return ProbeSerialPort(portName, failure);
}

OrvaSerial::OrvaSerial(OrvaLog* log, LineClock* clock) : log_(log), clock_(clock ? clock : &SystemClock()) {}

OrvaSerial::~OrvaSerial() {
  line_.reset();
  if (ownsBuffer_) delete[] readBuffer_;
}

// Clearing ownsBuffer_ is what keeps DSClose and the destructor from deleting the lent memory.
void OrvaSerial::InstallReadBuffer(char* buffer) {
  if (ownsBuffer_) delete[] readBuffer_;
  readBuffer_ = buffer;
  ownsBuffer_ = false;
}

void OrvaSerial::LogPort(uint32_t level, const char* format, ...) const {
  if (!log_) return;
  va_list args;
  va_start(args, format);
  log_->LogPrintV(level, tag(), format, args);
  va_end(args);
}

// The line is an argument because a failed DSOpen reports on one that has not become line_ yet.
void OrvaSerial::LogLineDetail(const SerialLine& line, const char* operation) const {
  const std::string detail = line.FailureDetail();
  if (!detail.empty()) LogPort(kLogFailure, "%s: %s", operation, detail.c_str());
}

// The tag is fixed, since a link that was never opened has no port name to log under.
void OrvaSerial::LogClosed(const char* message) const {
  if (log_) log_->LogPrint(kLogFailure, "OrvaSerial", "%s", message);
}

// With an event pump the line is only polled and the pump does the waiting; without one WaitReady
// waits the whole time itself. A wait of 200 ms with a pump takes about 20 rounds of 10 ms.
int32_t OrvaSerial::WaitForLine(LineDirection direction, uint32_t ms) {
  const uint32_t start = DSMilliseconds();
  for (;;) {
    // Unsigned subtraction stays right when the counter wraps: a start of 4294967290 and a reading
    // of 4 give 10.
    const uint32_t elapsed = DSMilliseconds() - start;
    const uint32_t left = elapsed >= ms ? 0 : ms - elapsed;
    const bool pump = DSHasEventPump();
    const int32_t ready = line_->WaitReady(direction, pump ? 0 : left);
    if (ready != 0) return ready;
    // Tested after the line, so a wait of 0 ms still polls once.
    if (left == 0) return 0;
    if (pump) DSRunEventPump(*clock_, std::min(left, kPumpSliceMs));
  }
}

int32_t OrvaSerial::DSOpen(const std::string& portName, int32_t baud) {
  if (line_) {
    if (log_) log_->LogPrint(kLogTraffic, "OrvaSerial", "DSOpen found port \"%d\" already open", line_->Handle());
    DSClose();
    DSPause(100);
  }
  // Set before the open so that its failures are logged under the new name; it stays set when the
  // open fails.
  portName_ = portName;

  const int32_t rate = baud == 0 ? kDefaultBaud : baud;
  std::unique_ptr<SerialLine> line = MakeSerialLine(portName, *clock_);
  LineOpenError error;
  const int32_t opened = line->Open(rate, &error);
  openFailure_ = error.kind;
  if (const int32_t queues = line->QueueSizeError(); queues < 0) {
    LogPort(kLogTraffic, "DSOpen failed to set buffer size on comm port (error %d)", -queues);
  }
  // The new line is still local here, so returning destroys it and leaves line_ null and baudRate_
  // as it was.
  if (opened < 0) {
    switch (error.step) {
      case LineOpenStep::Device:
        LogPort(kLogFailure, "DSOpen failed to open comm port (error %d)", -opened);
        break;
      case LineOpenStep::ReadSettings:
        LogPort(kLogFailure, "DSOpen failed to retreive DCB on comm port (error %d)", -opened);
        break;
      case LineOpenStep::ApplySettings:
        LogPort(kLogFailure, "DSOpen failed to apply DCB on comm port (error %d)", -opened);
        break;
      case LineOpenStep::Timeouts:
        LogPort(kLogFailure, "DSOpen failed to set timeouts on comm port (error %d)", -opened);
        break;
    }
    LogLineDetail(*line, "DSOpen");
    return opened;
  }
  baudRate_ = rate;
  line_ = std::move(line);
  if (!line_->ModemLinesRaised()) LogPort(kLogMilestone, "DSOpen could not raise DTR and RTS on comm port");
  if (const std::string notice = line_->OpenNotice(); !notice.empty()) {
    LogPort(kLogMilestone, "DSOpen: %s", notice.c_str());
  }

  // A lent buffer is used as it is; only memory allocated here is marked as owned. The nothrow
  // form turns a failed allocation into a result code.
  if (!readBuffer_) {
    readBuffer_ = new (std::nothrow) char[kReadBufferSize];
    if (!readBuffer_) return kSerialNoBuffer;
    ownsBuffer_ = true;
  }
  std::memset(readBuffer_, 0, kReadBufferSize);
  pending_ = false;

  LogPort(kLogDetail, "DSOpen successfully opened and configured comm port at %d baud", rate);
  return 1;
}

int32_t OrvaSerial::DSClose() {
  if (!line_) return 0;
  const int32_t closed = line_->Close();
  // Dropped even when closing reported an error, so the link counts as closed either way.
  line_.reset();
  if (ownsBuffer_) {
    delete[] readBuffer_;
    readBuffer_ = nullptr;
    ownsBuffer_ = false;
  }
  if (closed < 0) {
    LogPort(kLogFailure, "DSClose failed to close comm port (error %d)", -closed);
    return closed;
  }
  LogPort(kLogDetail, "DSClose closed comm port");
  return 1;
}

int32_t OrvaSerial::DSWrite(const void* bytes, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  if (!line_) {
    LogClosed("DSWrite tried to write to a closed port");
    return kSerialPortFailed;
  }
  // The whole write's deadline, 10 ms a byte + 100 ms, is kept here across
  // partial writes of at most 100 ms each instead of by the port's own write
  // time-out, so that the front end's events run while a long write goes out.
  const uint32_t limitMs = kWriteConstantMs + kWriteMsPerByte * count;
  const uint32_t start = DSMilliseconds();
  const char* data = static_cast<const char*>(bytes);
  uint32_t done = 0;
  int err = 0;
  while (done < count) {
    // The line may take only part of the data, and each pass offers the rest. Only when it takes
    // nothing are the deadline checked and a wait entered.
    const int32_t n = line_->Write(data + done, count - done);
    if (n < 0) {
      err = -n;
      break;
    }
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    const uint32_t elapsed = DSMilliseconds() - start;
    if (elapsed >= limitMs) {
      err = ETIMEDOUT;
      break;
    }
    // A slice that ends without readiness gives 0 and leads to another attempt. With 250 ms left
    // the wait is 100 ms, with 40 ms left it is 40 ms.
    const int32_t ready = WaitForLine(LineDirection::Output, std::min(limitMs - elapsed, kWriteSliceMs));
    if (ready < 0) {
      err = -ready;
      break;
    }
  }
  // Draining shares the start and limit of writing, so 20 bytes get 100 + 10 * 20 = 300 ms for
  // both together.
  if (err == 0) err = DrainOutput(start, limitMs);
  // Reported on failure too: it counts what the line accepted, which may not all have been sent.
  if (written) *written = done;
  if (err != 0) {
    LogPort(kLogFailure, "DSWrite WriteFile failed (error %d)", err);
    LogLineDetail(*line_, "DSWrite");
    return kSerialPortFailed;
  }
  LogPort(kLogTraffic, "DSWrite wrote %u bytes", done);
  return static_cast<int32_t>(done);
}

int OrvaSerial::DrainOutput(uint32_t start, uint32_t limitMs) {
  for (;;) {
    const int32_t queued = line_->Unsent();
    if (queued < 0) return -queued;
    if (queued == 0) return 0;
    const uint32_t elapsed = DSMilliseconds() - start;
    if (elapsed >= limitMs) return ETIMEDOUT;
    const uint32_t baud = baudRate_ > 0 ? static_cast<uint32_t>(baudRate_) : kDefaultBaud;
    // The time the queued bytes need on the wire: 48 bytes at 9600 baud give 48 * 10 * 1000 / 9600
    // + 1 = 51 ms. The added 1 keeps the pump from being given 0 ms when the division rounds down
    // to nothing.
    const uint32_t wireMs = static_cast<uint32_t>(queued) * kBitsPerCharacter * 1000 / baud + 1;
    DSRunEventPump(*clock_, std::min({wireMs, kWriteSliceMs, limitMs - elapsed}));
  }
}

OrvaSerial::ReadOutcome OrvaSerial::ReadOnce(char* dest, size_t capacity, size_t* got, int* err) {
  *got = 0;
  // Returns without waiting; this happens when DSWait's buffer or DSRead's destination is already
  // full.
  if (capacity == 0) return ReadOutcome::Empty;
  const int32_t ready = line_->WaitReady(LineDirection::Input, kReadSliceMs);
  if (ready < 0) {
    *err = -ready;
    return ReadOutcome::Failed;
  }
  if (ready == 0) return ReadOutcome::Empty;
  const int32_t n = line_->Read(dest, static_cast<uint32_t>(capacity));
  if (n < 0) {
    *err = -n;
    return ReadOutcome::Failed;
  }
  *got = static_cast<size_t>(n);
  return n > 0 ? ReadOutcome::Data : ReadOutcome::Empty;
}

int32_t OrvaSerial::DSWait(uint32_t msTimeout, char ch) {
  if (!line_) {
    LogClosed("DSWait tried to operate on a closed port");
    return kSerialPortFailed;
  }
  if (!readBuffer_) return kSerialNoBuffer;

  const uint32_t start = DSMilliseconds();
  uint32_t elapsed = 0;
  size_t fill = 0;
  unsigned emptyReads = 0;
  // Drops what an earlier wait left unread. The terminator is renewed after each read, as DSRead
  // measures the text by it.
  readBuffer_[0] = '\0';
  for (;;) {
    size_t got = 0;
    int err = 0;
    // One byte is reserved for the terminator, so at most 2047 bytes are collected.
    ReadOutcome outcome = ReadOnce(readBuffer_ + fill, kReadBufferSize - 1 - fill, &got, &err);
    if (outcome == ReadOutcome::Failed) {
      LogPort(kLogFailure, "DSWait ReadFile failed (error %d)", err);
      LogLineDetail(*line_, "DSWait");
      return kSerialPortFailed;
    }
    if (outcome == ReadOutcome::Data) {
      fill += got;
      readBuffer_[fill] = '\0';
      // Bytes that came in behind `ch` stay in the buffer, and DSRead hands them out with the
      // rest.
      if (std::memchr(readBuffer_, ch, fill) != nullptr) {
        pending_ = true;
        LogPort(kLogTraffic, "DSWait found '%c' in %u ms", ch, elapsed);
        return static_cast<unsigned char>(ch);
      }
      elapsed = DSMilliseconds() - start;
      // A full buffer without the character ends like a time-out once the
      // time is up; until then further bytes have no room and are left queued.
      if (fill < kReadBufferSize - 1) continue;
    }
    // Every empty read of a wait lets the front end's waiting events run,
    // so a window answers its user within about one read.
    if (outcome == ReadOutcome::Empty) DSProcessPendingEvents();
    elapsed = DSMilliseconds() - start;
    // On a silent line reads end about every 100 ms, so a limit of 250 ms is noticed after the
    // third, at about 300 ms.
    if (elapsed > msTimeout) {
      LogPort(kLogTraffic, "DSWait read %zu bytes, but never found '%c' in %u ms", fill, ch, elapsed);
      return 0;
    }
    if (fill == kReadBufferSize - 1) {
      // Buffer full: reads find no room and return at once, so the time is
      // waited out in slices instead of spinning.
      clock_->Sleep(kReadSliceMs);
      continue;
    }
    // Long waits give the front end its events, in steps that end as soon as
    // input arrives so that an answer is never left waiting.
    if (++emptyReads >= 6 && msTimeout > 400) {
      // Readiness only ends the step; the bytes are taken by the next ReadOnce. emptyReads is not
      // reset by data, so once six reads were empty each later empty one is followed by such a
      // step.
      const int32_t ready = WaitForLine(LineDirection::Input, kQuietStepMs);
      if (ready < 0) {
        LogPort(kLogFailure, "DSWait ReadFile failed (error %d)", -ready);
        return kSerialPortFailed;
      }
    }
  }
}

int32_t OrvaSerial::DSRead(void* destination, uint32_t capacity, uint32_t* count) {
  if (count) *count = 0;
  // Checked before the port, so once DSClose has freed an owned buffer the result is -60, not -21.
  if (!readBuffer_) return kSerialNoBuffer;
  char* dest = static_cast<char*>(destination);
  uint32_t copied = 0;
  if (readBuffer_[0] != '\0') {
    size_t k = strnlen(readBuffer_, kReadBufferSize);
    // The collected text fills the destination, so pending_ is set to end the call before a port
    // read.
    if (k > capacity) {
      k = capacity;
      pending_ = true;
    }
    std::memcpy(dest, readBuffer_, k);
    copied = static_cast<uint32_t>(k);
    readBuffer_[0] = '\0';
    LogPort(kLogTraffic, "DSRead read %u bytes from gReadBuffer", copied);
  }
  // Set already here so that the bytes handed out are counted even if the port read below fails.
  if (count) *count = copied;
  // The mark serves one call; the next DSRead asks the port again.
  if (pending_) {
    pending_ = false;
    return static_cast<int32_t>(copied);
  }
  if (!line_) {
    LogClosed("DSRead tried to read from a closed port");
    return kSerialPortFailed;
  }
  size_t got = 0;
  int err = 0;
  if (ReadOnce(dest + copied, capacity - copied, &got, &err) == ReadOutcome::Failed) {
    LogPort(kLogFailure, "DSRead ReadFile failed (error %d)", err);
    LogLineDetail(*line_, "DSRead");
    return kSerialPortFailed;
  }
  copied += static_cast<uint32_t>(got);
  if (count) *count = copied;
  LogPort(kLogTraffic, "DSRead read %zu btyes", got);
  return static_cast<int32_t>(copied);
}

int32_t OrvaSerial::DSPurge(int mode) {
  // Other modes leave the line's input queue alone, so its bytes still reach a later read.
  if (mode == 1 && line_) line_->PurgeInput();
  if (readBuffer_) readBuffer_[0] = '\0';
  return 0;
}

bool OrvaSerial::DSTakesRate(int32_t rate) {
  // Without an open line nothing can refuse the rate, so the answer is true.
  if (!line_ || line_->TakesRate(rate)) return true;
  LogLineDetail(*line_, "DSTakesRate");
  return false;
}

int32_t OrvaSerial::DSHostBaud(int32_t rate) {
  // Compared before the port is looked at, so the current rate gives 0 on a closed link too.
  if (rate == baudRate_) return 0;
  if (portName_.empty()) return kSerialNoPortName;
  if (!line_) {
    LogPort(kLogFailure, "DSHostBaud failed to apply new baud rate \"%d\" (error %d)", rate, EBADF);
    return -EBADF;
  }
  const int32_t set = line_->SetRate(rate);
  if (set < 0) {
    LogPort(kLogFailure, "DSHostBaud failed to apply new baud rate \"%d\" (error %d)", rate, -set);
    LogLineDetail(*line_, "DSHostBaud");
    return set;
  }
  // Changed only once the line has accepted it, since DrainOutput reckons with this rate.
  baudRate_ = rate;
  return 1;
}
