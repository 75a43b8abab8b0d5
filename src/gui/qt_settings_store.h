// The settings store over QSettings: the registry key on Windows, an INI
// file in the user's configuration folder elsewhere.
#pragma once

#include <memory>

#include "settings_keys.h"
#include "settings_store.h"

class QSettings;

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore(const char* organization = kSettingsOrganization, const char* application = kSettingsApplication);
  ~QtSettingsStore() override;

  std::optional<bool> ReadBool(const std::string& key) const override;
  std::optional<std::string> ReadString(const std::string& key) const override;
  // Booleans are kept as the integers 0 and 1. Each write is saved at once:
  // -EACCES when the store cannot be written, -EINVAL when its file cannot
  // be read as one.
  int32_t WriteBool(const std::string& key, bool value) override;
  int32_t WriteString(const std::string& key, const std::string& value) override;

 private:
  // Saves the changes: 1, or the negated error.
  int32_t Save();

  std::unique_ptr<QSettings> settings_;
};
