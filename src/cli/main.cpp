#include <iostream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "console.h"
#include "library_search.h"
#include "program_arguments.h"

int main(int argc, char** argv) {
  // Before anything loads a DLL: none from the program's folder.
  LoadLibrariesFromSystemFolderOnly();
  // Friendly names and paths in any language print as they are.
  const ConsoleUtf8Output utf8Output;
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<const char*> words;
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  CliEnvironment environment{&std::cout, &std::cerr, PortEnumOptions()};
  return RunCli(static_cast<int>(words.size()), words.data(), environment);
}
