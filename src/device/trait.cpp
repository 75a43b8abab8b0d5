/*
 * Learns or sets one channel's hardware trait, and answers questions about the trait held in its
 * record. A read tries its sources in order: the device class, the instrument's own trait command,
 * then what follows from the radio capability, the kind of link and at last the radio version. The
 * result goes to the caller's variable, while the two query functions look only at
 * channel.settings.trait, so they see a new trait only once it is stored there.
 */
#include "trait.h"

#include <cstdio>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "device_classes.h"
#include "device_command.h"
#include "device_settings_record.h"
#include "radio_module.h"

namespace {

constexpr uint32_t kRelayBaseTrait = kTraitValid | kTraitRadio;

int elapsedSince(const Humo_Protocol& channel, uint32_t start) { return static_cast<int>(channel.DSMilliseconds() - start); }

int32_t writeTrait(Humo_Protocol& channel, uint32_t trait, uint32_t start) {
  // Both refusals come before any exchange. A trait without the valid mark gives
  // kDeviceInvalidValue even where the capability is missing too.
  if (!(trait & kTraitValid)) return kDeviceInvalidValue;
  if (!(channel.settings.capabilityMask & kCapExtendedSettings)) return kDeviceSettingRefused;
  char command[32];
  // The low byte goes out inverted: a low byte of 3 is sent as 252, which readTrait turns back
  // into 3 before it adds the valid mark.
  std::snprintf(command, sizeof command, "set -trait %u\r", 255u - (trait & 0xFFu));
  char answer[32] = {};
  uint32_t size = sizeof answer;
  int32_t rc = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
  if (rc < 0) return rc;
  if (!AnswerContains(answer, "OK")) return kDeviceBadAnswer;
  channel.Log(kLogDetail, "TraitCommand set trait to %u (%d ms)", trait, elapsedSince(channel, start));
  return 1;
}

int32_t readTrait(Humo_Protocol& channel, uint32_t* trait, uint32_t start) {
  const DeviceSettingsRecord& record = channel.settings;
  if (record.deviceClass == kClassRelayBase) {
    *trait = kRelayBaseTrait;
    channel.Log(kLogDetail, "TraitCommand: set trait to %u for RelayBase", *trait);
    return 1;
  }
  if (record.capabilityMask & kCapReadTrait) {
    char answer[32] = {};
    uint32_t size = sizeof answer;
    int32_t rc = DeviceCommand(channel, "get -trait\r", '>', kCommandAnswerMs, answer, &size, nullptr);
    if (rc < 0) return rc;
    const char* p = answer;
    int32_t inverted = 0;
    // The instrument keeps the trait as an inverted byte; anything else is
    // not a trait.
    if (!ScanDecimal(&p, &inverted) || inverted < 0 || inverted > 255) return kDeviceBadAnswer;
    *trait = static_cast<uint32_t>(255 - inverted) | kTraitValid;
    channel.Log(kLogDetail, "TraitCommand: found %u (%d ms)", *trait, elapsedSince(channel, start));
    return 1;
  }
  if (!(record.capabilityMask & kCapRadioParameters)) {
    *trait = kTraitValid;
    return 1;
  }
  // A channel on a radio link is taken as proof that a radio is fitted, so nothing is asked.
  if (channel.onRadio()) {
    *trait = kRelayBaseTrait;
    channel.Log(kLogDetail, "TraitCommand (emulated): knows %u", *trait);
    return 1;
  }
  // No trait command: a radio is fitted when the logger reports its version.
  uint32_t bits = kSettingRadioVersion;
  char version[9] = {};
  // The version bit goes in as the request and is tested again after the call; the version text
  // itself is not used.
  int32_t rc = MSRadioCommand(channel, nullptr, nullptr, version, 0, &bits);
  // "No Radio" says that none is fitted; a version read that failed says
  // nothing about the radio, and the trait stays as it was.
  if (rc < 0 && rc != kDeviceNoRadio) return 0;
  *trait = (bits & kSettingRadioVersion) ? kRelayBaseTrait : kTraitValid;
  if (rc < 0) return 0;
  channel.Log(kLogDetail, "TraitCommand (emulated): found %u", *trait);
  return 1;
}

}  // namespace

int32_t TraitCommand(Humo_Protocol& channel, uint32_t* trait, int mode) {
  if (!trait) return kDeviceMissingArgument;
  const uint32_t start = channel.DSMilliseconds();
  int32_t result = mode == 1 ? writeTrait(channel, *trait, start) : readTrait(channel, trait, start);
  if (result < 0) {
    channel.Log(kLogFailure, "TraitCommand failed with error %d (%d ms)", result, elapsedSince(channel, start));
  }
  return result;
}

int32_t TraitHasRadio(const Humo_Protocol& channel) {
  const uint32_t trait = channel.settings.trait;
  if (!(trait & kTraitValid)) return -1;
  return (trait & kTraitRadio) ? 1 : 0;
}

int32_t TraitHasCellular(const Humo_Protocol& channel) {
  const uint32_t trait = channel.settings.trait;
  if (!(trait & kTraitValid)) return -1;
  // The cellular bit counts only on a Tl30; for another class the answer is 0 even when the bit is
  // set.
  return (channel.settings.deviceClass == kClassTl30 && (trait & kTraitCellular)) ? 1 : 0;
}
