// The serial line between host and instrument as the simulator models it,
// whatever port carries it (a pseudo-terminal, a port in memory): what a rate
// mismatch does to the bytes, how long a byte takes, and when a hang-up
// closes the line. Times are microseconds on the simulator's clock; the
// port's host sleeps until them or schedules them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim_instrument.h"

// While host and instrument run at different rates every byte arrives
// garbled, in both directions: it is XORed with 0xA5. Printable text turns
// into bytes above 0x7F, so no command, frame, prompt or carriage return
// survives a mismatch, and the same bytes are always garbled the same way.
std::string Garble(const std::string& bytes);

// Bytes sent at `fromBaud` as a receiver at `toBaud` takes them.
std::string AcrossLine(const std::string& bytes, uint32_t fromBaud, uint32_t toBaud);

// One byte on the line: a start bit, eight data bits and a stop bit.
uint64_t ByteTimeUs(uint32_t baud);

// Whether a rate is one a serial port offers (300 to 921600).
bool IsStandardRate(uint32_t baud);

// Bytes that reach the host at a time.
struct TimedBytes {
  std::string bytes;
  uint64_t atUs = 0;
};

class SimLineModel {
 public:
  // `pace`: bytes take their time on the line, and an answer starts
  // `answerDelayMs` after the last byte heard; otherwise bytes cross at once.
  SimLineModel(bool pace, uint32_t answerDelayMs);

  // When the instrument has heard the last of `count` bytes the host wrote
  // at `hostBaud` by `nowUs`.
  uint64_t HeardAtUs(size_t count, uint32_t hostBaud, uint64_t nowUs);
  // What the instrument sent, as the host at `hostBaud` receives it: when
  // paced one piece per byte at the time it arrives, else each emission at
  // once.
  std::vector<TimedBytes> ToHost(const std::vector<Emission>& out, uint32_t hostBaud, uint64_t nowUs);

  // After the frame the hang-up fault names, the line closes once the host
  // sends anything more or a grace period ends, so its answer gets through.
  void HangUpSoon(uint64_t nowUs);
  // When a pending hang-up closes the line at the latest (0: none pending).
  uint64_t HangUpDueUs() const { return hangUpPending_ ? hangUpAtUs_ : 0; }
  // Whether the line closes now (the host sent more, or the grace ended);
  // true once per hang-up.
  bool TakeHangUp(bool hostSent, uint64_t nowUs);

 private:
  bool pace_;
  uint64_t answerDelayUs_;
  uint64_t inCursorUs_ = 0;
  uint64_t outCursorUs_ = 0;
  bool hangUpPending_ = false;
  uint64_t hangUpAtUs_ = 0;
};
