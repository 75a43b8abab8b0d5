// The serial link: one open port, its line settings, and the write, wait and
// read operations every protocol on the port is built from.
#pragma once

#include <cstdint>
#include <string>

#include "orva_log.h"
#include "timing.h"

// Result codes of the link (system failures are returned as negated errno).
enum : int32_t {
  kSerialNoPortName = -6,    // DSHostBaud on a link that never had a port name
  kSerialPortFailed = -21,   // operation on a closed port, or a read or write failed
  kSerialNoBuffer = -60,     // no read buffer
};

// The device path of a port name: "/dev/<name>", or the name itself when it
// is an absolute path.
std::string SerialDevicePath(const std::string& portName);

// Tries to take the port at `path` exclusively without touching its line
// settings, and releases it at once. Returns 1 when it could be taken, or the
// negated errno (-EBUSY when another program holds it).
int32_t SerialProbePort(const std::string& path);

class OrvaSerial {
 public:
  static constexpr uint32_t kReadBufferSize = 2048;

  explicit OrvaSerial(OrvaLog* log);
  virtual ~OrvaSerial();
  OrvaSerial(const OrvaSerial&) = delete;
  OrvaSerial& operator=(const OrvaSerial&) = delete;

  // Opens and configures the port (raw 8N1, no flow control, DTR and RTS up)
  // at `baud` (0 means 9600). Returns 1 or a negated errno.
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

  bool isOpen() const { return fd_ >= 0; }
  int32_t baudRate() const { return baudRate_; }
  const std::string& portName() const { return portName_; }
  OrvaLog* log() const { return log_; }

 protected:
  // A derived object may lend its own buffer of kReadBufferSize bytes before
  // the first DSOpen; the link then uses it and never frees it.
  void InstallReadBuffer(char* buffer);
  // Logs with the port name as the tag.
  void LogPort(uint32_t level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

 private:
  enum class ReadOutcome { Data, Empty, Failed };
  // One read of at most 100 ms into `dest`; sets `got` and, on failure, `err`.
  ReadOutcome ReadOnce(char* dest, size_t capacity, size_t* got, int* err);
  // Waits until the output queue is empty or `limitMs` after `start` has
  // passed: 0, or ETIMEDOUT.
  int DrainOutput(uint32_t start, uint32_t limitMs);
  void LogClosed(const char* message) const;
  const char* tag() const { return portName_.c_str(); }

  OrvaLog* log_;
  int fd_ = -1;
  int32_t baudRate_ = 0;
  std::string portName_;
  char* readBuffer_ = nullptr;
  bool pending_ = false;
  bool ownsBuffer_ = false;
};
