/*
 * Fills a DCB in memory for raw traffic and derives from a port's current DCB the candidates a
 * rate change tries in turn. Nothing here touches a port, so the caller applies the results to the
 * driver.
 */
#include "com_line_settings.h"

void SetOpenLine(DCB* dcb, int32_t baud) {
  dcb->BaudRate = static_cast<DWORD>(baud);
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;
  dcb->fBinary = TRUE;
  dcb->fParity = FALSE;
  dcb->fOutxCtsFlow = FALSE;
  dcb->fOutxDsrFlow = FALSE;
  dcb->fDtrControl = DTR_CONTROL_ENABLE;
  dcb->fDsrSensitivity = FALSE;
  dcb->fTXContinueOnXoff = TRUE;
  dcb->fOutX = FALSE;
  dcb->fInX = FALSE;
  dcb->fErrorChar = FALSE;
  dcb->fNull = FALSE;
  dcb->fRtsControl = RTS_CONTROL_ENABLE;
  dcb->fAbortOnError = FALSE;
}

void DropModemLines(DCB* dcb) {
  dcb->fDtrControl = DTR_CONTROL_DISABLE;
  dcb->fRtsControl = RTS_CONTROL_DISABLE;
}

std::vector<DCB> RateChangeSettings(const DCB& current, int32_t baud, ModemLinesAtOpen lines) {
  std::vector<DCB> tried(1, current);
  tried[0].BaudRate = static_cast<DWORD>(baud);
  if (lines == ModemLinesAtOpen::RefusedByDriver) {
    // Copied after the new rate is in place, so both candidates carry it.
    tried.push_back(tried[0]);
    DropModemLines(&tried[1]);
  }
  return tried;
}
