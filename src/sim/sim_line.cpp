#include "sim_line.h"

std::string Garble(const std::string& bytes) {
  std::string garbled = bytes;
  for (char& c : garbled) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0xA5);
  return garbled;
}

uint32_t BaudOfSpeed(speed_t speed) {
  switch (speed) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
  }
}

speed_t SpeedOfBaud(uint32_t baud) {
  for (speed_t speed : {B300, B600, B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200, B230400, B460800,
                        B921600}) {
    if (BaudOfSpeed(speed) == baud) return speed;
  }
  return B0;
}

std::chrono::nanoseconds ByteTime(uint32_t baud) {
  if (baud == 0) baud = 9600;
  return std::chrono::nanoseconds(10'000'000'000LL / baud);
}
