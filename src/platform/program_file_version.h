// The version the running program's own file states, on a system that keeps
// one in a program file (Windows, in the file's version resource).
#pragma once

#include <string>

enum class ProgramFileVersion {
  kRead,        // `version` holds it
  kUnreadable,  // the file states none, or it cannot be read
  kNotKept,     // the system keeps no version in a program file
};

// On Windows the entry "FileVersion" of the file's version resource, from its
// string table for US English and the Western code page (040904E4).
ProgramFileVersion ReadProgramFileVersion(std::string* version);
