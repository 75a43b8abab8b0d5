#include "secret_commands.h"

#include <cstring>

namespace {

// Verb and option of every command whose argument or answer is a secret.
constexpr const char* kSecretCommands[] = {
    "set -passwd", "get -passwd", "set -authkey", "get -authkey", "get -teakey",
};

const char* secretPrefix(const char* command) {
  if (!command) return nullptr;
  for (const char* prefix : kSecretCommands) {
    if (std::strncmp(command, prefix, std::strlen(prefix)) == 0) return prefix;
  }
  return nullptr;
}

}  // namespace

bool CommandCarriesSecret(const char* command) { return secretPrefix(command) != nullptr; }

std::string ShowableCommand(const char* command) {
  if (!command) return {};
  const char* prefix = secretPrefix(command);
  if (!prefix) return command;
  std::string shown(prefix);
  shown += " ****\r";
  return shown;
}
