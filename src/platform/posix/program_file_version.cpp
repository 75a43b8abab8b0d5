#include "program_file_version.h"

// A POSIX program file carries no version of its own.
ProgramFileVersion ReadProgramFileVersion(std::string*) { return ProgramFileVersion::kNotKept; }
