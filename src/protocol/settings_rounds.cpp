#include "settings_rounds.h"

#include <iterator>

#include "channel_codes.h"
#include "instrument_settings_table.h"

namespace {

// The order the settings are read in.
constexpr uint32_t kReadOrder[] = {
    kInstSettingLanguage,  kInstSettingSerialNumber, kInstSettingContrast,   kInstSettingConfig,
    kInstSettingFvals,     kInstSettingUvals,        kInstSettingUnits,      kInstSettingAdc,
    kInstSettingSample,    kInstSettingInterval,     kInstSettingAdcCal,     kInstSettingWtOffset,
    kInstSettingWtFactory, kInstSettingP1Offset,     kInstSettingSys,        kInstSettingAuto,
    kInstSettingUnitsText, kInstSettingName,         kInstSettingAdc15,      kInstSettingAdc30,
    kInstSettingCalPair,   kInstSettingCalList,      kInstSettingLocation,   kInstSettingChai,
    kInstSettingExt,       kInstSettingEquations,    kInstSettingUserRecords, kInstSettingTadj,
    kInstSettingHadjTau,   kInstSettingValuePair,
};

// The order they are written in: the serial number first; the interval is
// never written.
constexpr uint32_t kWriteOrder[] = {
    kInstSettingSerialNumber, kInstSettingLanguage,  kInstSettingContrast,  kInstSettingFvals,
    kInstSettingConfig,       kInstSettingUvals,     kInstSettingUnits,     kInstSettingAdc,
    kInstSettingSample,       kInstSettingAdcCal,    kInstSettingWtOffset,  kInstSettingWtFactory,
    kInstSettingP1Offset,     kInstSettingSys,       kInstSettingAuto,      kInstSettingUnitsText,
    kInstSettingName,         kInstSettingAdc15,     kInstSettingAdc30,     kInstSettingCalPair,
    kInstSettingCalList,      kInstSettingLocation,  kInstSettingChai,      kInstSettingExt,
    kInstSettingEquations,    kInstSettingUserRecords, kInstSettingTadj,    kInstSettingHadjTau,
    kInstSettingValuePair,
};

// A run of -36 answers may repeat the serial number read this many times
// before the run gives up.
constexpr int kSerialRereads = 4;

}  // namespace

uint32_t NextSettingBit(uint32_t mask, SettingsDirection direction) {
  const bool reading = direction == SettingsDirection::Read;
  const uint32_t* order = reading ? kReadOrder : kWriteOrder;
  const size_t count = reading ? std::size(kReadOrder) : std::size(kWriteOrder);
  for (size_t i = 0; i < count; ++i) {
    if (mask & order[i]) return order[i];
  }
  return 0;
}

int32_t RunSettingRounds(uint32_t mask, SettingsDirection direction, const SettingStep& step) {
  int32_t status = 0;
  int32_t result = 1;
  uint32_t previous = 0;
  int rereads = 0;
  for (;;) {
    if (direction == SettingsDirection::Read) {
      if (mask == 0 || mask == previous) break;
      previous = mask;
      if (status == kDeviceEcho || status == kDeviceNoAnswer) {
        result = status;
        break;
      }
      if (status == kDeviceEmptyName) {
        if (++rereads > kSerialRereads) {
          result = status;
          break;
        }
        mask |= kInstSettingSerialNumber;
        previous |= kInstSettingSerialNumber;
      } else if (status < 0) {
        result = kDevicePartial;
      } else {
        rereads = 0;
      }
    } else {
      if (status == kDeviceEcho || status == kDeviceRelayActive || status == kDeviceNoAnswer) {
        result = status;
        break;
      }
      // A failed write makes the run partial, the last one too.
      if (status < 0) result = kDevicePartial;
      if (mask == 0 || mask == previous) break;
      previous = mask;
    }
    // Bits without a command stay in the mask; the next round then sees no
    // progress and ends the run.
    const uint32_t bit = NextSettingBit(mask, direction);
    if (bit == 0) continue;
    status = step(bit);
    mask &= ~bit;
  }
  if (result == 1 && status < 0) result = status;
  return result;
}
