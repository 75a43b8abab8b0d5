// Where the updater keeps its files: the data folder (error file, settings
// backup files) and the error file's name in it.
#pragma once

#include <cstdint>
#include <string>

#include "folders.h"

// The data folder of this user: the updater's folder among the user's data
// (UserFolder), else the program's own folder.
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

// How every settings backup file's name ends. Users' backups and the ports'
// records are found by these names: they never change.
inline constexpr const char* kSettingsFileSuffix = ".settings.txt";

// The settings backup file of a single run: "<folder>/<name>.settings.txt".
std::string SettingsFileIn(const std::string& folder, const std::string& instrumentName);
