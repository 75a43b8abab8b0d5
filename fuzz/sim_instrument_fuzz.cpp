// Feeds arbitrary host bytes to the virtual instrument: its firmware command
// reader, the loader's frame reader and the flash model behind them, the
// radio module in front of them, and on a comm device the SDI-12 sensor.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "instrument_profile.h"
#include "instrument_types.h"
#include "sim_instrument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SimOptions options;
  options.timeScale = 0;
  options.faults.refuseFrame = 3;
  options.faults.refuseCount = 2;
  // The first byte picks the kind and the mode the instrument starts in, so
  // frames are reached without first finding "boot" and its guard word,
  // whether a radio module with an awake radio instrument sits on the port,
  // and whether a Tl3 logger runs old firmware.
  constexpr int kKinds[] = {kTypeHR,   kTypeTL3,  kTypeTL30,  kTypeNX7,  kTypeQLG,  kTypeRB,
                           kTypeTL3B, kTypeHG9,  kTypeHMINI, kTypeHCD,  kTypeHUMOXE, kTypeHVS,
                           kTypePW70, kTypeTQ,   kTypePW,    kTypeHSRB, kTypeH8C,  kTypeDPX7,
                           kTypePTR,  kTypePLOTNODE};
  if (size > 0) {
    options.faults.startInLoader = data[0] & 1;
    if (data[0] & 2) {
      options.radio.module = true;
      options.radio.names = {"A"};
    }
    options.type = kKinds[(data[0] >> 3) % std::size(kKinds)];
    options.oldFirmware = options.type == kTypeTL3 && (data[0] & 4);
    ++data;
    --size;
  }
  SimInstrument instrument(options, *FindProfile(options.type));
  uint64_t now = 0;
  // A 0x00 byte stands for the host letting go of the port; everything else
  // goes to the instrument as it is.
  std::string chunk;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0x00) {
      instrument.Receive(chunk, ++now);
      chunk.clear();
      instrument.TakeOutput();
      instrument.HostClosed(++now);
      instrument.Tick(++now);
      instrument.HostOpened(now);
    } else {
      chunk.push_back(static_cast<char>(data[i]));
    }
  }
  return 0;
}
