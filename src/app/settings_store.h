// The per-user settings store the updater remembers its choices in. The
// program uses the one over QSettings; the command line and the tests use
// one kept in memory.
#pragma once

#include <map>
#include <optional>
#include <string>

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Empty when the value does not exist.
  virtual std::optional<bool> ReadBool(const std::string& key) const = 0;
  virtual std::optional<std::string> ReadString(const std::string& key) const = 0;
  virtual void WriteBool(const std::string& key, bool value) = 0;
  virtual void WriteString(const std::string& key, const std::string& value) = 0;
};

class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<bool> ReadBool(const std::string& key) const override;
  std::optional<std::string> ReadString(const std::string& key) const override;
  void WriteBool(const std::string& key, bool value) override { values_[key].assign(1, value ? '1' : '0'); }
  void WriteString(const std::string& key, const std::string& value) override { values_[key] = value; }

 private:
  std::map<std::string, std::string> values_;
};
