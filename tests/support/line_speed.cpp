/*
 * Reads a terminal's settings and converts its output speed code to baud.
 */
#include "line_speed.h"

#include <termios.h>

#include "sim_port.h"

int LineRate(int fd) {
  struct termios tio {};
  if (tcgetattr(fd, &tio) != 0) return 0;
  return static_cast<int>(BaudOfSpeed(cfgetospeed(&tio)));
}
