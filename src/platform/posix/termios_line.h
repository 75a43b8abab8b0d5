// A local serial port through termios: a device name under /dev (ttyUSB0,
// pts/3) or an absolute path.
#pragma once

#include <string>

#include "local_serial_port.h"
#include "serial_line.h"

class TermiosLine : public SerialLine {
 public:
  explicit TermiosLine(std::string portName) : path_(SerialDevicePath(portName)) {}
  ~TermiosLine() override;

  int32_t Open(int32_t baud, LineOpenError* error) override;
  int32_t Close() override;
  int32_t Write(const char* bytes, uint32_t count) override;
  int32_t Unsent() override;
  int32_t WaitReady(LineDirection direction, uint32_t ms) override;
  int32_t Read(char* destination, uint32_t capacity) override;
  void PurgeInput() override;
  int32_t SetRate(int32_t baud) override;
  int32_t Handle() const override { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// The kind of a failure to open a device, from its errno.
LineOpenFailure TermiosOpenFailure(int err);
