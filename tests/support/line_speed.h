// The baud rate a terminal's line settings give, for peers that follow the
// rate the host sets and tests that check it.
#pragma once

// The output rate of the terminal `fd` in baud; 0 when it cannot be read or
// is not one of the usual rates.
int LineRate(int fd);
