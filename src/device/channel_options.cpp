#include "channel_options.h"

namespace {

constexpr int32_t kBaudTable[kBaudCodeCount] = {0, 1200, 9600, 19200, 38400, 57600, 115200, 230400, 460800};

// The instrument numbers the rates it can take from 0 (9600) upward.
constexpr int32_t kInstrumentRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

}  // namespace

int32_t BaudRateOfCode(int code) {
  if (code < 0 || code >= kBaudCodeCount) return -1;
  return kBaudTable[code];
}

int32_t InstrumentBaudNumber(int32_t rate) {
  int32_t number = 0;
  for (int32_t r : kInstrumentRates) {
    if (r == rate) return number;
    ++number;
  }
  return -1;
}
