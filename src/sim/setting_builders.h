// Short forms for the rows of the kinds' settings tables. Erasing the
// information flash leaves a text at `factory` (empty unless given), a
// number at `factory` ("0" unless given) and a list empty.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "instrument_profile.h"

// A text without blanks.
inline SettingDefinition Word(const char* option, const char* key, size_t maxLength, const char* initial,
                              int since = 0, const char* factory = "") {
  return {option, key, SettingKind::Text, maxLength, true, 1, {factory}, {initial}, since};
}

inline SettingDefinition Text(const char* option, const char* key, size_t maxLength, const char* initial,
                              int since = 0, const char* factory = "") {
  return {option, key, SettingKind::Text, maxLength, false, 1, {factory}, {initial}, since};
}

inline SettingDefinition Number(const char* option, const char* key, const char* initial, int since = 0,
                                const char* factory = "0") {
  return {option, key, SettingKind::Number, 11, true, 1, {factory}, {initial}, since};
}

// Entries "get -x <n>" / "set -x <n> <text>", n from 0.
inline SettingDefinition TextList(const char* option, const char* key, size_t maxLength, size_t listSize,
                                  std::vector<std::string> initial) {
  return {option, key, SettingKind::TextList, maxLength, false, listSize, {}, std::move(initial)};
}

// Numbered records; "get -x" answers how many there are.
inline SettingDefinition Records(const char* option, const char* key, size_t maxLength, size_t listSize,
                                 std::vector<std::string> initial, RecordForm form) {
  return {option, key, SettingKind::RecordList, maxLength, false, listSize, {}, std::move(initial), 0, false, form};
}

inline std::vector<SettingDefinition> Join(std::initializer_list<std::vector<SettingDefinition>> groups) {
  std::vector<SettingDefinition> all;
  for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
  return all;
}
