// The serial line between host and instrument as the simulator models it:
// what a rate mismatch does to the bytes, and how long a byte takes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <termios.h>

// While host and instrument run at different rates every byte arrives
// garbled, in both directions: it is XORed with 0xA5. Printable text turns
// into bytes above 0x7F, so no command, frame, prompt or carriage return
// survives a mismatch, and the same bytes are always garbled the same way.
std::string Garble(const std::string& bytes);

// The rate of a termios speed constant; 0 for one that names no rate.
uint32_t BaudOfSpeed(speed_t speed);
// The termios speed constant of a rate; B0 for a rate it has none for.
speed_t SpeedOfBaud(uint32_t baud);

// One byte on the line: a start bit, eight data bits and a stop bit.
std::chrono::nanoseconds ByteTime(uint32_t baud);
