// An update cut off while the firmware loader ran leaves the loader running
// at its own rate, which is not always the rate of this build's type: a
// file-mode update of another kind loads that kind's loader.
#pragma once

#include <cstdint>
#include <string>

#include "orva_bsl_host.h"

// Asks for a running loader on `port`: at the loader rate of this build's
// type, then at that of `imageType` (the type of the image to load) when it
// differs. Stops at the first answer, or when the port cannot be opened (the
// kind of failure stays in loader.openFailure()). Returns what the last ask
// gave (kBSLLoaderActive, kBSLLoaderWaiting, kBSLNotConnected or a failure);
// the port is released.
int32_t CheckForRunningLoader(OrvaBSLHost& loader, const std::string& port, uint8_t imageType);
