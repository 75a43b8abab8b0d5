// A local serial port on Windows: COMn (any letter case), opened as \\.\COMn.
#pragma once

#include <string>
#include <vector>
#include <windows.h>

#include "com_line_settings.h"
#include "serial_line.h"

class ComLine : public SerialLine {
 public:
  explicit ComLine(std::string portName);
  ~ComLine() override;

  int32_t Open(int32_t baud, LineOpenError* error) override;
  int32_t Close() override;
  int32_t Write(const char* bytes, uint32_t count) override;
  int32_t Unsent() override;
  int32_t WaitReady(LineDirection direction, uint32_t ms) override;
  int32_t Read(char* destination, uint32_t capacity) override;
  void PurgeInput() override;
  int32_t SetRate(int32_t baud) override;
  int32_t Handle() const override;
  bool ModemLinesRaised() const override { return modemLines_ == ModemLinesAtOpen::Raised; }
  int32_t QueueSizeError() const override { return queueSizeError_; }

 private:
  // How long a read waits for its first byte: 0 returns at once.
  bool SetReadWait(uint32_t ms);

  std::wstring path_;
  HANDLE handle_;  // INVALID_HANDLE_VALUE while closed
  // Bytes taken from the port by a wait for input, handed out by Read first.
  std::vector<char> arrived_;
  // A failure met by a wait for input, reported by the next Read.
  int32_t pendingError_ = 0;
  ModemLinesAtOpen modemLines_ = ModemLinesAtOpen::Raised;
  int32_t queueSizeError_ = 0;
};

// The kind of a failure to open a port, from its Windows error code.
LineOpenFailure ComOpenFailure(unsigned long windowsError);
