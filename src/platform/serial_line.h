// One serial line under the link: a local port, a port in memory, and later
// kinds, each behind this interface (the link's line_forms.h picks one by
// the port name's form). The link (OrvaSerial) builds its
// operations, codes, log lines and event-pump slices on these calls; a line
// only moves bytes and reports what the system said.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Why a port could not be opened, whatever system or kind of line said so.
// The messages for the user are chosen by the kind, never by error numbers.
enum class LineOpenFailure {
  None,
  InUse,         // another program (or another run) holds the port
  NotAvailable,  // there is no such port (unplugged, never existed)
  NoAccess,      // the user may not open it
  Other,
};

// The step of an open that failed: taking the device, reading its line
// settings, applying them, or setting the driver's time-outs.
enum class LineOpenStep { Device, ReadSettings, ApplySettings, Timeouts };

struct LineOpenError {
  LineOpenFailure kind = LineOpenFailure::None;
  LineOpenStep step = LineOpenStep::Device;
};

enum class LineDirection { Input, Output };

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // Opens the port exclusively and sets the line: raw 8N1 at `baud`, no flow
  // control, DTR and RTS up, input and output queues empty. Returns 1 or a
  // negated system error, with its kind and step in `error`.
  virtual int32_t Open(int32_t baud, LineOpenError* error) = 0;
  // Drops DTR, releases and closes the port: 1, or a negated system error.
  virtual int32_t Close() = 0;
  // Hands the line what it takes at once, without waiting: the count taken
  // (0 when it takes nothing now) or a negated system error.
  virtual int32_t Write(const char* bytes, uint32_t count) = 0;
  // The bytes written that have not left yet (0 when the line cannot tell),
  // or a negated system error.
  virtual int32_t Unsent() = 0;
  // Waits up to `ms` until input has arrived (a hang-up counts, the next read
  // reports it) or the line takes output: 1, 0 when the time passed, or a
  // negated system error (also output towards a line that was hung up).
  virtual int32_t WaitReady(LineDirection direction, uint32_t ms) = 0;
  // Takes what has arrived, at most `capacity` bytes, without waiting: the
  // count (0 when nothing is there), or a negated system error (a hang-up).
  virtual int32_t Read(char* destination, uint32_t capacity) = 0;
  // Forgets what has arrived and not been read.
  virtual void PurgeInput() = 0;
  // Changes the rate in place: 0, or a negated system error.
  virtual int32_t SetRate(int32_t baud) = 0;
  // Whether the line can run at `baud` (a port whose rate its server fixes
  // cannot); when not, FailureDetail says why.
  virtual bool TakesRate(int32_t /*baud*/) { return true; }
  // The system's number for the open port, for log lines.
  virtual int32_t Handle() const = 0;
  // Whether the open raised DTR and RTS. A line that has no modem lines (a
  // pseudo-terminal seen as a COM port) refuses them and works without.
  virtual bool ModemLinesRaised() const { return true; }
  // The negated system error of setting the driver's queue sizes at the
  // open, which the line works without; 0 when set or the line has none.
  virtual int32_t QueueSizeError() const { return 0; }
  // What the open went on without (a request the system refused), for the
  // log; "" when nothing.
  virtual std::string OpenNotice() const { return std::string(); }
  // What the line knows of its last failure beyond the number (the far
  // end's words, why a rate was refused), for the log; "" when nothing.
  virtual std::string FailureDetail() const { return std::string(); }
};
