// The simulator's end of a pseudo-terminal: it holds the master for its
// whole life; the host opens the slave by name as it would a serial port.
// Termios requests on the master act on the slave, so the rate the host
// configured can be read here.
#pragma once

#include <cstdint>
#include <string>
#include <termios.h>

// The rate of a termios speed constant; 0 for one that names no rate.
uint32_t BaudOfSpeed(speed_t speed);
// The termios speed constant of a rate; B0 for a rate it has none for.
speed_t SpeedOfBaud(uint32_t baud);

class SimPort {
 public:
  SimPort() = default;
  ~SimPort() { Close(); }
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  // Opens the pair, sets the slave raw at 9600 baud and opens and closes the
  // slave once, so that the master reports a hang-up until a host opens it.
  // Returns 1 or a negated errno.
  int32_t Open();
  void Close();

  int fd() const { return master_; }
  bool open() const { return master_ >= 0; }
  // Absolute path of the slave, e.g. /dev/pts/3.
  const std::string& slavePath() const { return slavePath_; }
  // The rate the host configured on the slave (0 when unknown).
  uint32_t HostBaud() const;

  // Writes all bytes; gives up when the host stops reading for a second or
  // the line is hung up. Returns false when bytes were lost.
  bool WriteAll(const std::string& bytes);

 private:
  int master_ = -1;
  std::string slavePath_;
};
