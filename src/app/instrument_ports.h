// Which ports an instrument answers on, asked on all of them at once: its
// firmware, or a loader an interrupted update left running. For updating
// every listed instrument at once (the command line's --all-ports, the
// station window's Start All).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orva_log.h"

// The ports of `ports` an instrument answers on, in their order. `imageType`:
// the instrument type of the firmware file a run would load (0: the build's
// own), whose loader left running also counts.
std::vector<std::string> PortsAnsweringAsInstrument(OrvaLog& log, const std::vector<std::string>& ports,
                                                    uint8_t imageType);
