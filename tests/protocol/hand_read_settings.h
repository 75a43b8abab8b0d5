// The settings of a HandRead as a scripted instrument holds them.
#pragma once

#include <string>

#include "option_store.h"

// A HandRead holding `calibrationEntries` entries of its calibration list.
inline OptionStore HandRead(int calibrationEntries) {
  OptionStore hr("HR 1.38");
  hr.Hold("-sn", "HR-0042");
  hr.Hold("-contr", "40");
  hr.Hold("-units", "kPa");
  hr.Hold("-i", "FIELD1");
  hr.Hold("-adc15", "1.5 2.5");
  hr.Hold("-adc30", "3.0 4.0");
  const char* entries[] = {"0 1.00 0.00", "1 0.98 0.10", "2 0.97 0.20"};
  for (int i = 0; i < calibrationEntries && i < 3; ++i) hr.Hold("-cal " + std::to_string(i), entries[i]);
  return hr;
}
