// The name the computer goes by on its network, for records that say on
// which bench an instrument was updated.
#pragma once

#include <string>

// The computer's host name as UTF-8; "" when the system names none.
std::string ComputerName();
