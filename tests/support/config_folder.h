// The per-user configuration (the credential key among it) of a test's own
// folder, never the user's: XDG_CONFIG_HOME (on Windows APPDATA) names
// `folder` while the object lives, and is unset afterwards.
#pragma once

#include <string>

class TestConfigFolder {
 public:
  explicit TestConfigFolder(const std::string& folder);
  ~TestConfigFolder();
  TestConfigFolder(const TestConfigFolder&) = delete;
  TestConfigFolder& operator=(const TestConfigFolder&) = delete;
};
