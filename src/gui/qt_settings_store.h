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
  // Booleans are kept as the integers 0 and 1.
  void WriteBool(const std::string& key, bool value) override;
  void WriteString(const std::string& key, const std::string& value) override;

 private:
  std::unique_ptr<QSettings> settings_;
};
