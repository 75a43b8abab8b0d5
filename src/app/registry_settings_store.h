// The settings store in the user's registry, for the Windows programs that
// have no QSettings (the command line): the key
// "Software\<organization>\<application>" below HKEY_CURRENT_USER, created
// when missing, booleans as DWORD 0 and 1, texts as REG_SZ. QSettings keeps
// the same settings in the same key and kinds, so the window and the command
// line share them.
#pragma once

#include <string>

#include "settings_keys.h"
#include "settings_store.h"
#include "user_settings_key.h"

class RegistrySettingsStore : public SettingsStore {
 public:
  explicit RegistrySettingsStore(const char* application = kSettingsApplication);

  // Empty when the value is absent, of another kind, or the key cannot be opened.
  std::optional<bool> ReadBool(const std::string& key) const override;
  std::optional<std::string> ReadString(const std::string& key) const override;
  // A value that cannot be written is left as it was.
  int32_t WriteBool(const std::string& key, bool value) override;
  int32_t WriteString(const std::string& key, const std::string& value) override;

 private:
  UserSettingsKey key_;
};
