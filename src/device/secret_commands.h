// Commands that carry or fetch a secret (an APN password, an auth key): their
// arguments and answers must never reach the log or a debug output.
#pragma once

#include <string>

// True for a command that writes or reads a secret setting.
bool CommandCarriesSecret(const char* command);

// The command as it may be shown: for a secret-carrying command, the
// argument replaced by "****"; any other command unchanged.
std::string ShowableCommand(const char* command);
