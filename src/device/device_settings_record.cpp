/*
 * Zeroes a whole settings record; a null record is ignored.
 */
#include "device_settings_record.h"

#include <cstring>

void ClearSettingsRecord(DeviceSettingsRecord* record) {
  if (record) std::memset(record, 0, sizeof *record);
}
