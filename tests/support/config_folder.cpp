#include "config_folder.h"

#include <cstdlib>

// The variable that names the folder the updater's configuration lies in.
#ifdef _WIN32
TestConfigFolder::TestConfigFolder(const std::string& folder) { _putenv_s("APPDATA", folder.c_str()); }

TestConfigFolder::~TestConfigFolder() { _putenv_s("APPDATA", ""); }
#else
TestConfigFolder::TestConfigFolder(const std::string& folder) { ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }

TestConfigFolder::~TestConfigFolder() { ::unsetenv("XDG_CONFIG_HOME"); }
#endif
