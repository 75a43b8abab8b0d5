// The station left running as for a shift, in-process on a fake machine:
// virtual instruments (fast lines) plugged into one port one after another
// through the port list's folders, some cut off mid-upload and completed on
// their next plug-in, every run appended to a record. What it measures: the
// runs recorded, the station's open descriptors and threads when it is idle
// at the start and at the end, and the resident memory after each run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SoakPlan {
  size_t instruments = 300;
  // Every cutEvery-th instrument is cut off mid-upload and completed on its
  // next plug-in (0: none).
  size_t cutEvery = 25;
  std::string folder;  // the record, the data folder and the error file go here
  // The runs' pauses take 1/pauseDivisor of their time (on the system's
  // clock; none of them is kept, so the shift's runs grow no list).
  uint32_t pauseDivisor = 20;
};

struct SoakFigures {
  std::string problem;  // "" when every run ended as planned
  size_t records = 0;   // runs in the record
  size_t updated = 0;   // of them updated
  size_t descriptorsAtStart = 0, descriptorsAtEnd = 0;
  size_t threadsAtStart = 0, threadsAtEnd = 0;
  // After each instrument, its instrument gone: the resident memory, and the
  // bytes the allocator holds for the program (every arena).
  std::vector<double> residentKilobytes;
  std::vector<double> heapBytes;
  int status = -1;                        // the station's exit status
  std::string err;                        // what the station printed on standard error
};

SoakFigures RunStationSoak(const SoakPlan& plan);
