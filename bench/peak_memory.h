// The peak memory of a benchmark's own process: the high-water mark of its
// resident set (VmHWM). getrusage's ru_maxrss would count the resident set
// of the process that started it as well.
#pragma once

#include <fstream>
#include <limits>
#include <string>

// Megabytes; 0 when /proc cannot be read.
inline double peakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kilobytes = 0;
      status >> kilobytes;
      return kilobytes / 1024;
    }
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}
