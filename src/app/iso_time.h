// Moments as ISO 8601 text, as the production record keeps them and as the
// user gives them to pick records.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// `when` in universal time: "2026-12-18T05:41:29Z"; "" when it cannot be told.
std::string IsoUtcText(std::time_t when);

// Reads "YYYY-MM-DD", optionally followed by "T" (or a blank) and "hh:mm" or
// "hh:mm:ss", then optionally "Z" or an offset "+hh:mm", "-hh:mm", "+hhmm",
// "+hh". Without an offset the time is universal. The moment as seconds since
// 1970-01-01T00:00:00Z in `seconds`; false for anything else.
bool ParseIsoTime(std::string_view text, int64_t* seconds);
