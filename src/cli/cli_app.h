// orvabsl-cli without its main(): parses the command line and runs the command.
#pragma once

#include "cli_context.h"

// Runs `orvabsl-cli [--json] [--log FILE] [--data-dir DIR] COMMAND [options]`
// and returns the exit status (CliExit). Usage errors and help go to the
// environment's streams; nothing is thrown.
int RunCli(int argc, const char* const* argv, const CliEnvironment& environment);
