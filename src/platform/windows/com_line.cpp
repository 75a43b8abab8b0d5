#include "com_line.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <windows.h>

#include "local_serial_port.h"
#include "wide_text.h"

namespace {

// Longest a write waits for the driver to take its bytes. The port's write
// time-out is this slice alone, not 10 ms a byte + 100 ms for the whole
// write: the link (OrvaSerial::DSWrite) keeps that deadline itself across
// partial writes of at most 100 ms each, so that the window runs its events
// between them while a long write goes out.
constexpr DWORD kWriteWaitMs = 100;
// The driver's input and output queues, in bytes.
constexpr DWORD kQueueBytes = 2048;
// Most bytes one wait for input takes from the port.
constexpr DWORD kArrivalChunk = 4096;

int32_t lastError() { return -static_cast<int32_t>(GetLastError()); }

// Opens the port unshared, as Windows allows one holder of a COM port.
HANDLE openUnshared(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

std::string SerialDevicePath(const std::string& portName) {
  if (portName.rfind("\\\\.\\", 0) == 0) return portName;
  return "\\\\.\\" + portName;
}

LineOpenFailure ComOpenFailure(unsigned long windowsError) {
  switch (windowsError) {
    case ERROR_SUCCESS: return LineOpenFailure::None;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_GEN_FAILURE:
    case ERROR_SEM_TIMEOUT: return LineOpenFailure::InUse;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_INVALID_NAME: return LineOpenFailure::NotAvailable;
    default: return LineOpenFailure::Other;
  }
}

std::unique_ptr<SerialLine> MakeLocalSerialLine(const std::string& portName) {
  return std::make_unique<ComLine>(portName);
}

int32_t ProbeLocalSerialPort(const std::string& portName, LineOpenFailure* failure) {
  const HANDLE port = openUnshared(WideText(SerialDevicePath(portName)));
  if (port == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (failure) *failure = ComOpenFailure(error);
    return -static_cast<int32_t>(error);
  }
  CloseHandle(port);
  if (failure) *failure = LineOpenFailure::None;
  return 1;
}

// Windows grants a port to whoever opens it first; no group decides.
std::string SerialDeviceGroup(const std::string&) { return std::string(); }

ComLine::ComLine(std::string portName)
    : path_(WideText(SerialDevicePath(portName))), handle_(INVALID_HANDLE_VALUE) {}

ComLine::~ComLine() { Close(); }

int32_t ComLine::Open(int32_t baud, LineOpenError* error) {
  *error = {};
  const HANDLE port = openUnshared(path_);
  if (port == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    error->kind = ComOpenFailure(code);
    return -static_cast<int32_t>(code);
  }
  handle_ = port;
  // Queues the driver cannot size are only noted: the port works with its own.
  queueSizeError_ = SetupComm(port, kQueueBytes, kQueueBytes) ? 0 : lastError();
  modemLines_ = ModemLinesAtOpen::Raised;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  int32_t failed = 0;
  if (!GetCommState(port, &dcb)) {
    failed = lastError();
    error->step = LineOpenStep::ReadSettings;
  } else {
    error->step = LineOpenStep::ApplySettings;
    SetOpenLine(&dcb, baud);
    if (!SetCommState(port, &dcb)) {
      // A line without modem lines (wine on a pseudo-terminal) refuses to
      // raise DTR and RTS: the line works without them.
      DropModemLines(&dcb);
      if (!SetCommState(port, &dcb)) failed = lastError();
      modemLines_ = ModemLinesAtOpen::RefusedByDriver;
    }
  }
  if (failed == 0 && !SetReadWait(0)) {
    failed = lastError();
    error->step = LineOpenStep::Timeouts;
  }
  if (failed != 0) {
    error->kind = LineOpenFailure::Other;
    CloseHandle(port);
    handle_ = INVALID_HANDLE_VALUE;
    return failed;
  }
  if (modemLines_ == ModemLinesAtOpen::Raised &&
      !(EscapeCommFunction(port, SETDTR) && EscapeCommFunction(port, SETRTS))) {
    modemLines_ = ModemLinesAtOpen::RaiseFailed;
  }
  // A line error left from the port's last holder would stop the first read.
  DWORD lineErrors = 0;
  ClearCommError(port, &lineErrors, nullptr);
  PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  arrived_.clear();
  pendingError_ = 0;
  *error = {};
  return 1;
}

bool ComLine::SetReadWait(uint32_t ms) {
  // Interval and multiplier at MAXDWORD: a read returns at once with what
  // has arrived, and waits up to the constant for a first byte when nothing
  // has. A constant of 0 never waits.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = ms == 0 ? 0 : MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = std::min<DWORD>(ms, MAXDWORD - 1);
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = kWriteWaitMs;
  return SetCommTimeouts(handle_, &timeouts) != 0;
}

int32_t ComLine::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return 1;
  const HANDLE port = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  arrived_.clear();
  EscapeCommFunction(port, CLRDTR);
  return CloseHandle(port) ? 1 : lastError();
}

int32_t ComLine::Write(const char* bytes, uint32_t count) {
  DWORD written = 0;
  if (!WriteFile(handle_, bytes, count, &written, nullptr)) {
    // The write time-out passing is no failure: nothing more was taken.
    return GetLastError() == ERROR_TIMEOUT ? static_cast<int32_t>(written) : lastError();
  }
  return static_cast<int32_t>(written);
}

int32_t ComLine::Unsent() {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(handle_, &errors, &status)) return lastError();
  // The link waits for the count to reach 0 within the write's deadline,
  // as it does on every line (a drain by the driver would have no bound).
  return static_cast<int32_t>(std::min<DWORD>(status.cbOutQue, INT32_MAX));
}

int32_t ComLine::WaitReady(LineDirection direction, uint32_t ms) {
  // Writes wait for the driver themselves (up to kWriteWaitMs a slice).
  if (direction == LineDirection::Output) return 1;
  if (!arrived_.empty() || pendingError_ != 0) return 1;
  arrived_.resize(kArrivalChunk);
  DWORD got = 0;
  const bool waited = ms == 0 || SetReadWait(ms);
  const bool read = waited && ReadFile(handle_, arrived_.data(), kArrivalChunk, &got, nullptr);
  if (!read) pendingError_ = lastError();
  if (ms != 0 && !SetReadWait(0) && pendingError_ == 0) pendingError_ = lastError();
  arrived_.resize(read ? got : 0);
  return arrived_.empty() && pendingError_ == 0 ? 0 : 1;
}

int32_t ComLine::Read(char* destination, uint32_t capacity) {
  if (capacity == 0) return 0;
  if (!arrived_.empty()) {
    const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(arrived_.size()));
    std::copy_n(arrived_.begin(), count, destination);
    arrived_.erase(arrived_.begin(), arrived_.begin() + count);
    return static_cast<int32_t>(count);
  }
  if (pendingError_ != 0) return std::exchange(pendingError_, 0);
  DWORD got = 0;
  if (!ReadFile(handle_, destination, capacity, &got, nullptr)) return lastError();
  return static_cast<int32_t>(got);
}

void ComLine::PurgeInput() {
  arrived_.clear();
  if (handle_ != INVALID_HANDLE_VALUE) PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
}

int32_t ComLine::SetRate(int32_t baud) {
  DCB current{};
  current.DCBlength = sizeof current;
  if (!GetCommState(handle_, &current)) return lastError();
  int32_t failed = 0;
  for (DCB dcb : RateChangeSettings(current, baud, modemLines_)) {
    if (SetCommState(handle_, &dcb)) return 0;
    failed = lastError();
  }
  return failed;
}

int32_t ComLine::Handle() const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(handle_)); }
