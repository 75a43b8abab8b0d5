// What the paced benchmarks measure a run by: the bytes that crossed the
// simulated line and the CPU time of the host's thread.
#pragma once

#include <ctime>

#include "sim_state.h"

// CPU seconds the calling thread has used.
inline double threadCpuSeconds() {
  struct timespec t {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Bytes both ways on the line, from the simulator's transcript: each line
// with its carriage return and each answer. Long lines are cut in the
// transcript, so their whole length is taken; the lone "P" is counted too.
inline double lineBytes(const SimSnapshot& state) {
  double bytes = 0;
  for (const TranscriptEntry& e : state.transcript) bytes += static_cast<double>(e.length) + 1 + e.answer.size();
  return bytes;
}
