// The folders of the user running the updater, as the system names them.
#pragma once

#include <cstdint>
#include <string>

// The folder the running program lies in, ending in '/'; "./" when unknown.
std::string ProgramFolder();

// The home folder of the account running the program (its entry in the
// system's user list, not the environment); "" when unknown.
std::string AccountHomeFolder();

// Makes each missing folder along `path`, readable by the user only; with
// `restrictLast`, the last one is made so even when it was there. 0,
// -ENOTDIR when `path` is a file, or another negated system error.
int32_t MakePrivateFolders(const std::string& path, bool restrictLast = false);
