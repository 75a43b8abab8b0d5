// Stands in for the fixed pauses of the loader protocol: each pause is
// recorded and returns at once, so a test sees the pauses the protocol asks
// for without waiting them out. Answer time-outs are not pauses and still
// take their time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "timing.h"

class PauseRecorder {
 public:
  // The function to install (the recorder must outlive its use).
  PauseFunction function() {
    return [this](uint32_t ms) {
      std::lock_guard<std::mutex> lock(mutex_);
      pauses_.push_back(ms);
    };
  }
  std::vector<uint32_t> pauses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pauses_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    pauses_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<uint32_t> pauses_;
};
