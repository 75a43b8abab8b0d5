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
};

struct InstrumentProfile {
  int type;
  std::vector<SettingDefinition> settings;
};

// The profile of a type, or nullptr for a kind the simulator does not know.
const InstrumentProfile* FindProfile(int type);
