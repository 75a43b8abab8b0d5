#include "running_loader.h"

#include "bsl_codes.h"
#include "instrument_types.h"

int32_t CheckForRunningLoader(OrvaBSLHost& loader, const std::string& port, uint8_t imageType) {
  const uint32_t buildRate = InstrumentTypeRow(kBuildType).loaderBaudRate;
  const uint32_t imageRate = InstrumentTypeRow(imageType).loaderBaudRate;
  int32_t r = loader.BSLCheck(port, static_cast<int32_t>(buildRate));
  // A second rate only on a port that answered nothing at the first: the
  // loader host keeps the port open and changes its rate.
  if (r == kBSLNotConnected && imageRate != 0 && imageRate != buildRate) {
    r = loader.BSLCheck(port, static_cast<int32_t>(imageRate));
  }
  loader.BSLClose();
  return r;
}
