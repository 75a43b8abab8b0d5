// Where the updater keeps its files: the data folder (error file, settings
// backup files) and the error file's name in it.
#pragma once

#include <cstdint>
#include <string>

#include "folders.h"

// $XDG_DATA_HOME/Orvalis/OrvaBSL, else $HOME/.local/share/Orvalis/OrvaBSL.
// A variable that is unset, empty or not an absolute path is passed over;
// "" when neither gives a folder.
std::string DataFolderFromEnvironment(const char* xdgDataHome, const char* home);

// The data folder of this user: from the environment, else below the home
// folder of the user's account, else the program's own folder.
std::string DefaultDataFolder();

// Creates a folder and its missing parents, each with mode 0700 (the folder
// holds serial numbers and instrument settings). Returns 0 when the folder
// exists afterwards, else the negated errno.
int32_t CreateDataFolder(const std::string& path);

// `name` in `folder`, with one separator between them.
std::string FileInFolder(const std::string& folder, const std::string& name);

// The main window's caption: the build type's name + " Firmware Updater".
std::string UpdaterCaption();

// The error file of a data folder: "<folder>/<caption>.errors.txt".
std::string ErrorFileIn(const std::string& folder);
