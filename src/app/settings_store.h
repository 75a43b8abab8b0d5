// The per-user settings store the updater remembers its choices in. The
// program uses the one over QSettings; the command line and the tests use
// one kept in memory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// What the user is told (once) when the remembered settings could not be
// saved.
inline constexpr const char* kSettingsNotSavedText =
    "The settings could not be saved: the updater will not remember them the next time it starts.";

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Empty when the value does not exist.
  virtual std::optional<bool> ReadBool(const std::string& key) const = 0;
  virtual std::optional<std::string> ReadString(const std::string& key) const = 0;
  // 1 once the value is saved, or a negated error number when it could not
  // be (the store then keeps what it had).
  virtual int32_t WriteBool(const std::string& key, bool value) = 0;
  virtual int32_t WriteString(const std::string& key, const std::string& value) = 0;
};

class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<bool> ReadBool(const std::string& key) const override;
  std::optional<std::string> ReadString(const std::string& key) const override;
  int32_t WriteBool(const std::string& key, bool value) override {
    values_[key].assign(1, value ? '1' : '0');
    return 1;
  }
  int32_t WriteString(const std::string& key, const std::string& value) override {
    values_[key] = value;
    return 1;
  }

 private:
  std::map<std::string, std::string> values_;
};
