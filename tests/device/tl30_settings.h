// The settings of a Tl30 with a radio and a cellular modem, as a scripted
// logger holds them, and the secrets among them.
#pragma once

#include <string>

#include "option_store.h"

inline const std::string kApnPassword = "s3cret-pass";
inline const std::string kAuthKey = "0123456789abcdef0123456789abcdef";

// Every setting mask bit a Tl30 of version 2.02 or later supports.
constexpr uint32_t kTl30WholeMask = 0x0FFFFFFF;

inline void HoldTl30Settings(OptionStore& logger) {
  const std::pair<const char*, std::string> values[] = {
      {"-i", "LOG1"},
      {"-devid", "ST01"},
      {"-report", "1"},
      {"-depth", "10 20 30 255 255"},
      {"-lat", "-33.50000"},
      {"-long", "+151.25000"},
      {"-tz", "40"},
      {"-site", "North field"},
      {"-sn", "SN1234"},
      {"-w", "600"},
      {"-padc", "400"},
      {"-ports", "1 2 3 0 0"},
      {"-trait", "246"},  // radio and cellular modem, inverted
      {"-r", "2"},
      {"-rch", "3"},
      {"-rsch", "1A2B"},
      {"-rver", "10F3"},
      {"-data", "5"},
      {"-build", "B20"},
      {"-adc30", "10 20 30 40 50 60 70 80 90 100 38"},
      {"-adc15", "11 21 31 41 51 61 71 81 91 101 48"},
      {"-apn", "internet.example"},
      {"-user", "fielduser"},
      {"-passwd", kApnPassword},
      {"-authkey", kAuthKey},
      {"-host", "data.example.net"},
      {"-ipport", "4001"},
  };
  for (const auto& [option, value] : values) logger.Hold(option, value);
}
