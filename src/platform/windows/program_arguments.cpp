/*
 * Rebuilds the arguments as UTF-8 from the wide command line, falling back to the given argv when
 * the system cannot split it.
 */
#include "program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "wide_text.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(words[i]));
  LocalFree(words);
  return arguments;
}
