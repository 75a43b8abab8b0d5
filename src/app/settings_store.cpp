/*
 * Reads the in-memory map; a missing key gives nullopt, not false or empty text.
 */
#include "settings_store.h"

std::optional<bool> MemorySettingsStore::ReadBool(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  // Any text but "0" and "" reads as true.
  return found->second != "0" && !found->second.empty();
}

std::optional<std::string> MemorySettingsStore::ReadString(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}
