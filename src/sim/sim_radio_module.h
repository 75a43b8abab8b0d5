// A radio module on the instrument's port, and the radio instruments behind
// it. After "+++" the module is in its command mode and answers AT commands
// itself until "ATCN". Otherwise lines go over the air: a query is answered
// by the first instrument's name, "login <name>" connects to that instrument,
// whose firmware then hears every line until "logout". Sleeping instruments
// hear nothing until a wake sequence (a long run of carriage returns); an
// instrument logged out goes back to sleep.
#pragma once

#include <cstdint>
#include <string>

#include "sim_options.h"
#include "sim_state.h"

class SimRadioModule {
 public:
  // Carriage returns in a row that wake the radio instruments (a wake
  // sequence sends 909).
  static constexpr uint32_t kWakeReturns = 800;

  explicit SimRadioModule(const SimRadio& options);

  bool commandMode() const { return commandMode_; }
  // "+++" was heard: the module enters its command mode. Returns its answer.
  std::string EnterCommandMode();
  // One AT command line (without its carriage return) in command mode.
  std::string AtCommand(const std::string& line);
  // One line over the air (without its carriage return). Returns false when
  // it is for the logged-in instrument's firmware; otherwise true with what
  // the radio side answers (often nothing).
  bool AirLine(const std::string& line, std::string* answer);

  SimRadioState State() const;

 private:
  SimRadio options_;
  bool commandMode_ = false;
  uint32_t channel_;
  uint32_t subChannel_;
  uint32_t savedChannel_;
  uint32_t savedSubChannel_;
  bool awake_;
  uint32_t returns_ = 0;
  std::string loggedIn_;
};
