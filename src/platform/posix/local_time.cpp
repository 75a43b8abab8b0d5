/*
 * Splits a time into local or UTC parts, without the library's shared buffer.
 */
#include "local_time.h"

bool LocalTimeOf(std::time_t when, std::tm* parts) {
  *parts = {};
  return localtime_r(&when, parts) != nullptr;
}

bool UtcTimeOf(std::time_t when, std::tm* parts) {
  *parts = {};
  return gmtime_r(&when, parts) != nullptr;
}
