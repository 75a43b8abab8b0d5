#include <iostream>

#include "cli_app.h"

int main(int argc, char** argv) {
  CliEnvironment environment{&std::cout, &std::cerr, PortEnumOptions()};
  return RunCli(argc, argv, environment);
}
