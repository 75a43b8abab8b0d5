// The serial link: one open port, its line settings, and the write, wait and
// read operations every protocol on the port is built from. The port itself
// is a line (serial_line.h) chosen by the port name's form; the link keeps
// time by its clock, the system's unless it is given another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "instrument_baud.h"
#include "orva_log.h"
#include "printf_format.h"
#include "serial_line.h"
#include "timing.h"

// Result codes of the link (system failures are returned as negated errno).
enum : int32_t {
  kSerialNoPortName = -6,    // DSHostBaud on a link that never had a port name
  kSerialPortFailed = -21,   // operation on a closed port, or a read or write failed
  kSerialNoBuffer = -60,     // no read buffer
};

// Tries to take the port `portName` (as DSOpen takes it) exclusively
// without touching its line settings, and releases it at once. Returns 1 when
// it could be taken, or a negated system error (-EBUSY when another program
// holds it), with its kind in `failure` when given.
int32_t SerialProbePort(const std::string& portName, LineOpenFailure* failure = nullptr);

class OrvaSerial {
 public:
  static constexpr uint32_t kReadBufferSize = 2048;

  // `clock` (the system clock when null) must outlive the link.
  explicit OrvaSerial(OrvaLog* log, LineClock* clock = nullptr);
  virtual ~OrvaSerial();
  OrvaSerial(const OrvaSerial&) = delete;
  OrvaSerial& operator=(const OrvaSerial&) = delete;

  // Opens and configures the port (raw 8N1, no flow control, DTR and RTS up)
  // at `baud` (0 means kInstrumentBaud). Returns 1 or a negated system error; what kind
  // of failure it was is kept in openFailure().
  int32_t DSOpen(const std::string& portName, int32_t baud);
  // Returns 1 when closed, 0 when nothing was open, or a negated errno.
  int32_t DSClose();
  // Writes `count` bytes and waits until the line has sent them, all within
  // 10 ms per byte + 100 ms; the event pump runs at least every 100 ms
  // meanwhile. Returns the count written, or -21 (also when the line did not
  // drain in time).
  int32_t DSWrite(const void* bytes, uint32_t count, uint32_t* written);
  // Collects received bytes until `ch` (1..127) is among them or `msTimeout`
  // has passed; returns as soon as `ch` arrives, also during the event-pump
  // steps of a long wait. Returns ch, 0 on time-out, -21 or -60.
  int32_t DSWait(uint32_t msTimeout, char ch);
  // Hands out what DSWait collected and, unless DSWait found its character,
  // what the port delivers within 100 ms, up to `capacity` bytes. The
  // destination is not terminated. Returns the count, -21 or -60.
  int32_t DSRead(void* destination, uint32_t capacity, uint32_t* count);
  // Forgets collected bytes; mode 1 also flushes the driver's input queue.
  int32_t DSPurge(int mode);
  // Changes the host baud rate of the open port: 1, 0 (same rate), -6, or a
  // negated errno.
  int32_t DSHostBaud(int32_t rate);
  // Whether the open port can run at `rate` (a network port whose server
  // fixes its rate cannot); the log says why not.
  bool DSTakesRate(int32_t rate);

  // Pauses at least `ms` milliseconds of the link's clock (LineClock::Pause).
  void DSPause(uint32_t ms) const { clock_->Pause(ms); }
  // Milliseconds of the link's clock.
  uint32_t DSMilliseconds() const { return clock_->Milliseconds(); }
  LineClock& clock() const { return *clock_; }

  // Why the last DSOpen failed (None after a successful one).
  LineOpenFailure openFailure() const { return openFailure_; }
  bool isOpen() const { return line_ != nullptr; }
  int32_t baudRate() const { return baudRate_; }
  const std::string& portName() const { return portName_; }
  OrvaLog* log() const { return log_; }

 protected:
  // A derived object may lend its own buffer of kReadBufferSize bytes before
  // the first DSOpen; the link then uses it and never frees it.
  void InstallReadBuffer(char* buffer);
  // Logs with the port name as the tag.
  void LogPort(uint32_t level, const char* format, ...) const ORVA_PRINTF_FORMAT(3, 4);

 private:
  enum class ReadOutcome { Data, Empty, Failed };
  // One read of at most 100 ms into `dest`; sets `got` and, on failure, `err`.
  ReadOutcome ReadOnce(char* dest, size_t capacity, size_t* got, int* err);
  // Waits up to `ms` for the line to be ready in `direction` and returns as
  // soon as it is: 1, 0 when the time passed, or a negated system error.
  // Where a front end installed an event pump it runs in short slices
  // meanwhile, so the window stays alive and readiness is noticed within a
  // slice.
  int32_t WaitForLine(LineDirection direction, uint32_t ms);
  // Waits until the line has sent what it was given or `limitMs` after
  // `start` has passed: 0, or ETIMEDOUT.
  int DrainOutput(uint32_t start, uint32_t limitMs);
  // Logs what the line says of its last failure, when it says anything.
  void LogLineDetail(const SerialLine& line, const char* operation) const;
  void LogClosed(const char* message) const;
  const char* tag() const { return portName_.c_str(); }

  OrvaLog* log_;
  LineClock* clock_;
  std::unique_ptr<SerialLine> line_;  // while open
  LineOpenFailure openFailure_ = LineOpenFailure::None;
  int32_t baudRate_ = 0;
  std::string portName_;
  char* readBuffer_ = nullptr;
  bool pending_ = false;
  bool ownsBuffer_ = false;
};
