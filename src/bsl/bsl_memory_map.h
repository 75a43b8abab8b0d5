// The fixed parts of the instruments' 16-bit memory map that the loader host
// works around: the reserved area the host never erases or writes (the
// instrument's loader and the interrupt vectors live there), and the highest
// address each address width can name.
#pragma once

#include <cstdint>

constexpr uint32_t kReservedStart = 0xFA00;
constexpr uint32_t kReservedEnd = 0xFFFF;     // inclusive
constexpr uint32_t kAboveReserved = 0x10000;  // where memory goes on above it
constexpr uint32_t kHighestFourDigitAddress = 0xFFFF;
constexpr uint32_t kHighestFiveDigitAddress = 0xFFFFF;

constexpr bool InReservedArea(uint32_t address) { return address >= kReservedStart && address <= kReservedEnd; }

constexpr uint32_t HighestAddress(bool fiveDigits) {
  return fiveDigits ? kHighestFiveDigitAddress : kHighestFourDigitAddress;
}
