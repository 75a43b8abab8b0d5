/*
 * Checks the options of a virtual instrument one rule after another and returns the message of the
 * first rule broken; an empty text means every check passed. The options are only read, so a
 * caller can correct one problem and check again. The instrument type comes first, then rules on
 * firmware, radio, faults, sensor and line speed.
 */
#include "sim_options.h"

#include <algorithm>
#include <cctype>

#include "instrument_profile.h"
#include "instrument_types.h"
#include "sim_line.h"

namespace {

bool VersionWellFormed(const std::string& v) {
  // M.ab: digits, a point, one or two digits.
  const size_t dot = v.find('.');
  // The point's index is also the number of major digits, so one to three pass: "1.37" has index 1
  // and a tail of 2, while ".37" and "1000.1" fail.
  if (dot == std::string::npos || dot == 0 || dot > 3) return false;
  const size_t tail = v.size() - dot - 1;
  if (tail < 1 || tail > 2) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    // Only the first point is exempt, so "1.2." fails at its second one.
    if (i != dot && !std::isdigit(static_cast<unsigned char>(v[i]))) return false;
  }
  return true;
}

}  // namespace

std::string CheckSimOptions(const SimOptions& options) {
  if (!FindProfile(options.type)) {
    std::string known;
    // Index 0 is the unknown kind and is left out of the list.
    for (int type = 1; type < kInstrumentTypeCount; ++type) {
      if (FindProfile(type)) known += std::string(known.empty() ? "" : ", ") + InstrumentTypeCode(type);
    }
    return "this instrument type is not simulated (known: " + known + ")";
  }
  if (options.oldFirmware && options.type != kTypeTL3) return "only a Tl3 logger runs old firmware";
  for (const std::string& name : options.radio.names) {
    if (name.empty() || name.size() > 8 || name.find_first_of(" \t\r\n") != std::string::npos) {
      return "a radio instrument's name is one word of 1 to 8 characters";
    }
  }
  if (!options.radio.names.empty() && !options.radio.module) return "radio instruments need a radio module";
  if (options.radio.version.empty() || options.radio.version.size() > 8) return "the radio version is 1 to 8 characters";
  if (!options.version.empty() && !VersionWellFormed(options.version)) {
    return "the version must read M.ab, for example 1.37";
  }
  if (options.serialNumber.size() > 15 || options.serialNumber.find_first_of(" \t\r\n") != std::string::npos) {
    return "a serial number is one word of at most 15 characters";
  }
  if (options.timeScale < 0) return "the time scale must not be negative";
  if (options.guardWord.empty()) return "the boot guard word must not be empty";
  if (options.accessCode.empty()) return "the access code must not be empty";
  const SimFaults& f = options.faults;
  if (!std::isgraph(static_cast<unsigned char>(f.hardwareRevision))) return "the hardware revision must be one printable character";
  if (f.batteryPercent < 0 || f.batteryPercent > 100) return "the battery level must be 0 to 100";
  // Both zero means the fault is off. Frame 3 with a count of 0 is turned down, as is a count
  // without a frame.
  if ((f.refuseFrame == 0) != (f.refuseCount == 0)) return "a refused frame needs both its number and a count";
  if (f.garbageBytes > 64) return "at most 64 noise bytes before an answer";
  // Occurrences count from 1, and an empty prefix would single out no line.
  if (f.trigger.fault != SimTriggeredFault::None && (f.trigger.command.empty() || f.trigger.occurrence == 0)) {
    return "a triggered fault needs the command it starts at and an occurrence from 1 up";
  }
  const SimSensorOptions& sensor = options.sensor;
  if (sensor.version.size() != 3 || !std::all_of(sensor.version.begin(), sensor.version.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "the sensor version must be three digits, for example 356";
  }
  if (!std::isgraph(static_cast<unsigned char>(sensor.type))) return "the sensor type must be one printable character";
  // Zero stands for the type's own speed and skips the check.
  if (options.loaderBaud != 0 && !IsStandardRate(options.loaderBaud)) {
    return "the loader's line speed must be a standard rate such as 9600 or 57600";
  }
  return "";
}
