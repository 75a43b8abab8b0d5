// The folders of the user running the updater, as the system names them.
#pragma once

#include <cstdint>
#include <string>

// The running program's full path; "" when unknown.
std::string ProgramFile();

// The folder the running program lies in, ending in '/'; "./" when unknown.
std::string ProgramFolder();

// The user's home folder: $HOME when it is an absolute path, else the
// account's entry in the system's user list; "" when unknown.
std::string HomeFolder();

// The user's folders that programs keep their files in.
enum class UserFolderKind { Data, Configuration };

// Where the updater keeps this user's data or configuration: "Orvalis/OrvaBSL"
// in the folder the system names for it, without a trailing separator; ""
// when the system names none. On POSIX systems that folder is $XDG_DATA_HOME
// or $XDG_CONFIG_HOME, else ~/.local/share or ~/.config, the home being
// $HOME, else the account's entry in the system's user list; a variable that
// is unset, empty or not an absolute path is passed over.
std::string UserFolder(UserFolderKind kind);

// Makes each missing folder along `path`, readable by the user only; with
// `restrictLast`, the last one is made so even when it was there. 0,
// -ENOTDIR when `path` is a file, or another negated system error.
int32_t MakePrivateFolders(const std::string& path, bool restrictLast = false);
