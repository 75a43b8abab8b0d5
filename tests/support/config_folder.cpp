#include "config_folder.h"

#include <cstdlib>

TestConfigFolder::TestConfigFolder(const std::string& folder) { ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }

TestConfigFolder::~TestConfigFolder() { ::unsetenv("XDG_CONFIG_HOME"); }
