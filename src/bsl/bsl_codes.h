// Result codes of the loader host. Codes of the serial link pass through
// unchanged; positive results are 1, a count or the loader version.
#pragma once

#include <cstdint>

enum : int32_t {
  kBSLOk = 1,
  kBSLRefused = -1,             // the loader refused or gave an unexpected answer
  kBSLMissingArgument = -10,    // empty port name, no image, no answer buffer, no payload
  kBSLOutOfRange = -11,         // too many numbers or characters, image not starting with '@',
                                // erase start in the reserved area, bad boot guard word
  kBSLNotConnected = -21,       // not connected, or the loader sent nothing
  kBSLNoAttempt = -22,          // retries 0: nothing was tried
  kBSLCancelled = -40,          // the progress hook asked to stop
  kBSLNoMemory = -60,           // a buffer could not be allocated
  kBSLLoaderActive = -80,       // the loader is already running (answers '?')
  kBSLLoaderWaiting = -81,      // the loader waits for a connection (answers '$')
  kBSLBadFile = -100,           // firmware file is not valid TI-Text
  kBSLBadBuiltInImage = -101,   // the built-in image failed its check
  kBSLUnexpectedAnswer = -110,  // unexpected answer from the instrument or loader
  kBSLNoLoader = -112,          // the instrument has no working loader
};
