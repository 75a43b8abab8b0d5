// The words the program was started with, as UTF-8 text.
#pragma once

#include <string>
#include <vector>

// The program's arguments, its own name first. On POSIX systems these are
// `argv` as given; on Windows they are read from the wide-character command
// line, since `argv` holds them in the ANSI code page, which loses every
// character outside it (a folder named in another script).
std::vector<std::string> ProgramArguments(int argc, char** argv);
