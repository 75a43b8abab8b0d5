// The instrument's answers from a fuzz input, at the far end of a port in
// memory: each time the host writes, the next answer comes back a
// millisecond later. The host's link keeps a virtual clock, so a silent
// instrument's time-outs never sleep and a run never hangs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory_line.h"

class FuzzAnswers : public MemoryPeer {
 public:
  // `input` holds the answers in order, separated by 0x00 bytes; an empty
  // answer is silence, and after the last one the instrument stays silent.
  explicit FuzzAnswers(std::string_view input);

  void Receive(MemoryPort& port, const std::string& bytes, uint64_t nowMs) override;

 private:
  std::vector<std::string> answers_;
  size_t next_ = 0;
};
