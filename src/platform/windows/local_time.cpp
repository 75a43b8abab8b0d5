/*
 * Breaks a time into calendar parts, returning false when the C library refuses it.
 */
#include "local_time.h"

bool LocalTimeOf(std::time_t when, std::tm* parts) {
  *parts = {};
  return localtime_s(parts, &when) == 0;
}

bool UtcTimeOf(std::time_t when, std::tm* parts) {
  *parts = {};
  return gmtime_s(parts, &when) == 0;
}
