/*
 * Maps each loader step to its report name and to the host call that carries it out, passing the
 * host's result back unchanged.
 */
#include "loader_sequence.h"

const char* LoaderStepName(LoaderStep step) {
  switch (step) {
    case LoaderStep::kEraseInfo: return "erase_info";
    case LoaderStep::kEraseFlash: return "erase_flash";
    case LoaderStep::kSendFirmware: return "send_firmware";
    case LoaderStep::kSendVectors: break;
  }
  return "send_vectors";
}

int32_t RunLoaderStep(OrvaBSLHost& loader, LoaderStep step, const FlashLayout& layout) {
  switch (step) {
    case LoaderStep::kEraseInfo:
      return loader.BSLEraseINFO(layout.infoFlashStart, layout.infoSegmentCount, layout.infoSegmentSize,
                                 layout.fiveDigits);
    case LoaderStep::kEraseFlash: return loader.BSLEraseFlash(layout.mainFlashStart, layout.mainFlashEnd, layout.fiveDigits);
    // The host already holds the image, so the layout gives only the address width.
    case LoaderStep::kSendFirmware: return loader.BSLSendFirmware(layout.fiveDigits);
    // Leaving the switch here lets the function end in a return whatever the value of `step`.
    case LoaderStep::kSendVectors: break;
  }
  return loader.BSLSendVectors();
}
