/*
 * Formats a duration with part seconds dropped: 65999 ms gives "1:05".
 */
#include "minutes_seconds.h"

std::string MinutesSeconds(uint32_t ms) {
  const uint32_t seconds = ms / 1000;
  std::string text = std::to_string(seconds / 60) + ":";
  if (seconds % 60 < 10) text += '0';
  return text + std::to_string(seconds % 60);
}
