// Identity, capabilities and settings of one instrument, with the bits of
// its settings mask and of its capability mask.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest serial number an instrument keeps (every family's field, the
// window's field and the command line's --new-sn take at most this many).
inline constexpr size_t kSerialNumberMaxLength = 15;

// Settings-mask bits: which fields of the record hold a value read from or
// written to the instrument.
enum : uint32_t {
  kSettingName = 0x1,
  kSettingSerialNumber = 0x2,
  kSettingVersion = 0x4,
  kSettingTrait = 0x8,
  kSettingWakeInterval = 0x10,
  kSettingPorts = 0x20,
  kSettingPadcRate = 0x40,
  kSettingDeviceId = 0x80,
  kSettingDataParameter = 0x100,
  kSettingRadioMode = 0x200,
  kSettingRadioChannel = 0x400,
  kSettingRadioSubChannel = 0x800,
  kSettingRadioVersion = 0x1000,
  kSettingDepths = 0x2000,
  kSettingSite = 0x4000,
  kSettingLatitude = 0x8000,
  kSettingLongitude = 0x10000,
  kSettingTimeZone = 0x20000,
  kSettingApn = 0x40000,
  kSettingApnUser = 0x80000,
  kSettingApnPassword = 0x100000,
  kSettingHost = 0x200000,
  kSettingAuthKey = 0x400000,
  kSettingIpPort = 0x800000,
  kSettingReportMode = 0x1000000,
  kSettingAdc30 = 0x2000000,
  kSettingAdc15 = 0x4000000,
  kSettingBuild = 0x8000000,

  // The three radio parameters together.
  kSettingRadioParameters = kSettingRadioChannel | kSettingRadioSubChannel | kSettingRadioVersion,
  // What the old-firmware "show" answer supplies: name, version, wake interval, radio mode.
  kSettingsFromShow = kSettingName | kSettingVersion | kSettingWakeInterval | kSettingRadioMode,
};

// Capability-mask bits the channel tests.
enum : uint32_t {
  kCapBaudChange = 0x1,
  kCapWakeAndPadc = 0x10,
  kCapPorts = 0x20,
  kCapReadTrait = 0x40,
  kCapRadioParameters = 0x100,
  kCapRadioMode = 0x200,
  kCapClock = 0x1000,
  kCapAdcCalibration = 0x10000,
  kCapDataParameter = 0x20000,
  kCapBuildText = 0x40000,
  kCapClockSeconds = 0x80000,
  kCapAdcShortForm = 0x100000,
  kCapExtendedSettings = 0x1000000,  // device ID, report mode, depths, site, time zone; writing the trait
  kCapLocation = 0x4000000,
};

// Trait bits. The instrument reports and takes the trait as an inverted byte.
enum : uint32_t {
  kTraitRadio = 0x1,
  kTraitCellular = 0x8,
  kTraitValid = 0x4000,  // added by the channel, never sent
};

constexpr int kSensorPortCount = 5;

struct DeviceSettingsRecord {
  uint32_t settingsMask;
  uint32_t capabilityMask;
  int8_t deviceClass;
  char className[32];
  uint8_t newFirmware;
  char deviceId[9];
  char deviceName[9];
  char serialNumber[kSerialNumberMaxLength + 1];
  char versionText[21];
  int32_t version;  // M.ab as M*100 + a*10 + b; 0 unknown, -1 after a failed "show"
  uint32_t trait;
  char buildText[17];
  int32_t wakeInterval;
  uint8_t ports[kSensorPortCount];
  uint8_t depths[kSensorPortCount];  // 255 = none
  int32_t padcRate;
  int32_t classCount;
  char site[26];
  double latitude;
  double longitude;
  int32_t timeZone;  // quarter hours east of UTC
  uint8_t adc30Slopes[kSensorPortCount];
  uint8_t adc30Offsets[kSensorPortCount];
  uint8_t adc15Slopes[kSensorPortCount];
  uint8_t adc15Offsets[kSensorPortCount];
  int32_t dataParameter;
  int32_t reportMode;
  int32_t radioMode;
  int32_t radioChannel;
  int32_t radioSubChannel;
  char radioVersion[9];
  char apn[36];
  char apnUser[36];
  char apnPassword[36];
  char authKey[33];
  char host[64];
  int32_t ipPort;
};

// Clears every field to zero.
void ClearSettingsRecord(DeviceSettingsRecord* record);
