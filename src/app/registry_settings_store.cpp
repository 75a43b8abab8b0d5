/*
 * Maps the store's booleans and texts onto number and text values of one registry key, whose path
 * the constructor builds.
 */
#include "registry_settings_store.h"

RegistrySettingsStore::RegistrySettingsStore(const char* application)
    : key_(std::string("Software\\") + kSettingsOrganization + "\\" + application) {}

std::optional<bool> RegistrySettingsStore::ReadBool(const std::string& key) const {
  uint32_t value = 0;
  // Any result but 1 becomes an empty optional, so a caller can tell a missing value from a stored
  // false.
  if (key_.ReadNumber(key, &value) != 1) return std::nullopt;
  return value != 0;
}

std::optional<std::string> RegistrySettingsStore::ReadString(const std::string& key) const {
  std::string value;
  if (key_.ReadText(key, &value) != 1) return std::nullopt;
  return value;
}

int32_t RegistrySettingsStore::WriteBool(const std::string& key, bool value) {
  return key_.WriteNumber(key, value ? 1 : 0);
}

int32_t RegistrySettingsStore::WriteString(const std::string& key, const std::string& value) {
  return key_.WriteText(key, value);
}
