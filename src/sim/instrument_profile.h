// What sets one instrument kind's firmware apart: its settings commands.
// Each kind the simulator knows has one profile (a table of settings); the
// commands every kind shares live in the firmware shell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class SettingKind {
  Text,      // "get -x" / "set -x <text>"
  Number,    // "get -x" / "set -x <decimal>"
  TextList,  // "get -x <n>" / "set -x <n> <text>", entries 0..listSize-1
};

struct SettingDefinition {
  std::string option;  // as in the command, e.g. "-sn"
  std::string key;     // name in the state dump
  SettingKind kind;
  size_t maxLength;    // characters of a text (entry)
  bool singleWord;     // a text without blanks
  size_t listSize;     // entries of a TextList
  std::vector<std::string> factory;  // held after the information flash is erased
  std::vector<std::string> initial;  // held when the simulator starts (a used instrument)
  int sinceVersion = 0;              // the first firmware version (M*100 + a*10 + b) that has it
  bool allowEmpty = false;           // "set -x " with no value clears it
};

struct InstrumentProfile {
  int type;
  std::vector<SettingDefinition> settings;
  // Only "get -ver", "get -hver", "login", "logout" and "boot" are taken
  // before a login with the access code.
  bool needsLogin = false;
  // A login is confirmed with the code itself instead of "OK".
  bool loginAnswersCode = false;
  // The clock is a count of seconds ("set -sec"/"get -sec").
  bool secondsClock = false;
  // A comm device: an SDI-12 bus with one digital sensor hangs on the line.
  bool sdi12Bus = false;
  // The clock is a date and a time ("get -t", on old firmware "time";
  // "set -t h:m:s" and "set -d y-m-d").
  bool dateTimeClock = false;
};

// The profile of a type, or nullptr for a kind the simulator does not know.
const InstrumentProfile* FindProfile(int type);
// The profile of a data logger type (logger_profiles.cpp), or nullptr.
const InstrumentProfile* FindLoggerProfile(int type);
