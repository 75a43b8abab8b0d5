// The line settings a COM port's open and rate changes give the driver, as
// rules on its DCB, apart from the port so that they are tested as a table.
#pragma once

#include <cstdint>
#include <vector>
#include <windows.h>

// What became of DTR and RTS at the open.
enum class ModemLinesAtOpen {
  Raised,           // the driver took them and both were raised
  RaiseFailed,      // the driver took them; raising them by their own calls failed
  RefusedByDriver,  // the driver refused them (wine on a pseudo-terminal): the line works without
};

// Raw 8N1 at `baud` without flow control, with DTR and RTS up; every other
// setting as the driver had it.
void SetOpenLine(DCB* dcb, int32_t baud);

// The same without DTR and RTS, for a driver that refuses them.
void DropModemLines(DCB* dcb);

// The settings a rate change applies, in the order tried: the port's
// current settings with only the rate changed; and, only where the driver
// refused the modem lines at the open, the same without them should the
// driver refuse the first. A failure to raise DTR or RTS by their own calls
// never lowers them.
std::vector<DCB> RateChangeSettings(const DCB& current, int32_t baud, ModemLinesAtOpen lines);
