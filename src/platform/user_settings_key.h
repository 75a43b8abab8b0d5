// One key of the user's own settings in the system's settings store (the
// registry below HKEY_CURRENT_USER on Windows): 32-bit numbers and texts by
// name. Windows only: elsewhere the settings live in QSettings beside the
// window.
#pragma once

#include <cstdint>
#include <string>

class UserSettingsKey {
 public:
  // Opens the key at `path` below the user's root ("Software\Maker\Program")
  // for reading and writing, creating it and its parents when missing.
  explicit UserSettingsKey(const std::string& path);
  ~UserSettingsKey();
  UserSettingsKey(const UserSettingsKey&) = delete;
  UserSettingsKey& operator=(const UserSettingsKey&) = delete;

  // 1 when the key is open, else the negated error number of the failed
  // open; every other call then fails with it.
  int32_t Status() const { return status_; }
  // 1 with the value; 0 when the key holds no such value or one of another
  // kind (a 32-bit number, a text); else a negated error number.
  int32_t ReadNumber(const std::string& name, uint32_t* value) const;
  int32_t ReadText(const std::string& name, std::string* value) const;
  // 1, or a negated error number. Text is UTF-8 (-EINVAL when it is not).
  int32_t WriteNumber(const std::string& name, uint32_t value);
  int32_t WriteText(const std::string& name, const std::string& value);

 private:
  void* key_ = nullptr;  // the system's handle of the open key
  int32_t status_ = 0;
};
