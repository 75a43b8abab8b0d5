// The settings a COM port's rate change applies: only the rate changes, and
// DTR and RTS go down only where the driver refused them at the open.
#include <gtest/gtest.h>

#include "com_line_settings.h"

namespace {

// A port as the open left it: raw 8N1 at 9600 with both modem lines
// enabled, and a setting of the driver's own that no change may touch.
DCB OpenedPort(bool modemLinesEnabled) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.XonLim = 512;
  SetOpenLine(&dcb, 9600);
  if (!modemLinesEnabled) DropModemLines(&dcb);
  return dcb;
}

TEST(ComRateChange, ChangesTheRateAndLowersTheModemLinesOnlyWhereTheDriverRefusedThem) {
  struct Tried {
    DWORD dtr;
    DWORD rts;
  };
  const struct {
    const char* name;
    ModemLinesAtOpen lines;
    bool enabledAsRead;  // what the driver reports now
    std::vector<Tried> tried;
  } cases[] = {
      {"lines accepted", ModemLinesAtOpen::Raised, true, {{DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE}}},
      // Raising DTR by its own call failed once: the driver still has the
      // lines enabled, and a rate change keeps them so.
      {"raise refused once", ModemLinesAtOpen::RaiseFailed, true, {{DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE}}},
      // wine on a pseudo-terminal: the lines as read first, then without.
      {"refused by the driver", ModemLinesAtOpen::RefusedByDriver, true,
       {{DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE}, {DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE}}},
      {"refused by the driver, read without", ModemLinesAtOpen::RefusedByDriver, false,
       {{DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE}, {DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE}}},
  };
  for (const auto& c : cases) {
    const DCB current = OpenedPort(c.enabledAsRead);
    const std::vector<DCB> tried = RateChangeSettings(current, 115200, c.lines);
    ASSERT_EQ(tried.size(), c.tried.size()) << c.name;
    for (size_t i = 0; i < tried.size(); ++i) {
      SCOPED_TRACE(std::string(c.name) + ", try " + std::to_string(i + 1));
      EXPECT_EQ(tried[i].BaudRate, 115200u);
      EXPECT_EQ(tried[i].fDtrControl, c.tried[i].dtr);
      EXPECT_EQ(tried[i].fRtsControl, c.tried[i].rts);
      // Everything else as the driver reported it.
      EXPECT_EQ(tried[i].ByteSize, 8);
      EXPECT_EQ(tried[i].Parity, NOPARITY);
      EXPECT_EQ(tried[i].StopBits, ONESTOPBIT);
      EXPECT_EQ(tried[i].fBinary, 1u);
      EXPECT_EQ(tried[i].fOutxCtsFlow, 0u);
      EXPECT_EQ(tried[i].fOutX, 0u);
      EXPECT_EQ(tried[i].XonLim, 512);
      EXPECT_EQ(tried[i].DCBlength, sizeof(DCB));
    }
  }
}

TEST(ComRateChange, TheOpenSetsRaw8N1WithoutFlowControlAndKeepsTheDriversOwnSettings) {
  DCB dcb{};
  dcb.fOutxCtsFlow = TRUE;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  dcb.fParity = TRUE;
  dcb.Parity = EVENPARITY;
  dcb.fAbortOnError = TRUE;
  dcb.XoffLim = 128;
  SetOpenLine(&dcb, 115200);
  EXPECT_EQ(dcb.BaudRate, 115200u);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.fParity, 0u);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.fAbortOnError, 0u);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
  EXPECT_EQ(dcb.XoffLim, 128);
}

}  // namespace
