// The digital sensor behind a comm device: it answers the SDI-12 commands
// the comm device passes on to its bus, and keeps its address, serial
// number and calibrations (which the host reads before an update and writes
// back after it).
#pragma once

#include <cstdint>
#include <string>

#include "sim_options.h"

struct SensorState {
  char address = '0';
  char type = 0;
  std::string version;
  std::string x4;
  std::string xa;
  std::string serialNumber;
  uint32_t wakes = 0;  // '|' bytes the comm device received
};

class SimSdi12Sensor {
 public:
  explicit SimSdi12Sensor(const SimSensorOptions& options);

  // The comm device's wake byte '|' arrived.
  void Wake() { ++state_.wakes; }
  // One command ("<address><body>!"); returns the answer line ending in
  // "\r\n", or "" when nothing on the bus answers.
  std::string Answer(const std::string& command);

  const SensorState& state() const { return state_; }

 private:
  bool HasSecondCalibration() const { return state_.type == 'x' || state_.type == 'y' || state_.type == 'z'; }
  std::string Line(const std::string& text) const;

  const SimSensorOptions& options_;
  SensorState state_;
};
