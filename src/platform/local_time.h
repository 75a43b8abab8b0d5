// The computer's calendar: a moment as local and as universal date and time.
#pragma once

#include <ctime>

// The local date and time of `when` in `parts`; false when the system cannot
// tell (parts then hold zeros).
bool LocalTimeOf(std::time_t when, std::tm* parts);
// The universal date and time of `when`, or of a count of seconds read
// without any zone (an instrument's clock); false when it cannot be told.
bool UtcTimeOf(std::time_t when, std::tm* parts);
