#include "computer_name.h"

#include <unistd.h>

std::string ComputerName() {
  char name[256] = {};
  // A name cut short at the buffer's end is not terminated: keep the last byte 0.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}
