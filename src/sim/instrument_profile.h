// What sets one instrument kind's firmware apart: its settings commands.
// Each kind the simulator knows has one profile (a table of settings); the
// commands every kind shares live in the firmware shell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class SettingKind {
  Text,        // "get -x" / "set -x <text>"
  Number,      // "get -x" / "set -x <decimal>"
  TextList,    // "get -x <n>" / "set -x <n> <text>": up to listSize entries, numbered from 0
  RecordList,  // a TextList whose "get -x" (no number) answers how many entries it holds
};

// How the entries of a RecordList are written.
enum class RecordForm {
  Plain,   // one line of text
  Base64,  // standard Base64 of a tab-separated line
};

struct SettingDefinition {
  std::string option;  // as in the command, e.g. "-sn"
  std::string key;     // name in the state dump
  SettingKind kind;
  size_t maxLength;    // characters of a text (entry)
  bool singleWord;     // a text without blanks
  // Entries a list holds at most. A list keeps its entries without gaps:
  // entry n is read only when it is stored and written only when entries
  // 0..n-1 are (writing entry `count` appends one).
  size_t listSize;
  std::vector<std::string> factory;  // held after the information flash is erased
  std::vector<std::string> initial;  // held when the simulator starts (a used instrument)
  int sinceVersion = 0;              // the first firmware version (M*100 + a*10 + b) that has it
  bool allowEmpty = false;           // "set -x " with no value clears it
  RecordForm recordForm = RecordForm::Plain;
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
  // The firmware version M.ab the simulator runs when none is asked for.
  const char* defaultVersion = "1.37";
};

// The profile of a type, or nullptr for a kind the simulator does not know.
const InstrumentProfile* FindProfile(int type);
// The profile of a data logger type (logger_profiles.cpp), or nullptr.
const InstrumentProfile* FindLoggerProfile(int type);
// The profile of a hygrometer kind (hygra_profiles.cpp: HG9, HMINI, HVS,
// HSRB, H8C, PTR), or nullptr.
const InstrumentProfile* FindHygraProfile(int type);
// The profile of a meter or node kind (meter_profiles.cpp: PW70, PW, TQ,
// DPX7, PLOTNODE), or nullptr.
const InstrumentProfile* FindMeterProfile(int type);
