// Device classes of the channel: the first word of the version answer picks
// the class, and the class decides which commands the instrument supports.
// These codes belong to the channel; they are not the instrument type numbers.
#pragma once

#include <cstdint>

#include "device_settings_record.h"

enum DeviceClass : int8_t {
  kClassUnknown = 0,
  kClassUnknownLogger = 1,
  kClassTl3 = 2,
  kClassTl30 = 3,
  kClassRelayBase = 4,
  kClassHubBase = 5,
  kClassTl3b = 6,
  kClassGeneric = 7,
  kClassCommDevice = 8,
  kClassCalibrator = 9,
  kClassHandRead = 10,
  kClassNx7 = 11,
  kClassQlg2 = 12,
  kClassEndOfList = 13,
};

// Class of an upper-case type word ("TL30"); kClassUnknown when none matches.
int8_t DeviceClassOfWord(const char* upperWord);

// Name of a class ("Tl30"); "Unknown" outside 0..13.
const char* DeviceClassName(int deviceClass);

// Derives the capability mask and class count from the record's class,
// new-firmware flag and version number.
void SetCapabilities(DeviceSettingsRecord* record);
