/*
 * Turns a restore's result into the box text by a chain of tests in which the first match wins.
 * The named codes come before the general test for a negative result, so each keeps its own text.
 */
#include "restore_messages.h"

#include "channel_codes.h"
#include "protocol_codes.h"

std::string RestoreFailureText(const std::string& caption, const std::string& name, int32_t r, bool partly) {
  if (r == kProtocolFileMissing) {
    return "The " + caption + " couldn't find the settings file for your " + name +
           ".\n\nPlease try again or contact Orvalis for help.";
  }
  if (r == kProtocolFileAccessDenied || r == kProtocolFileBadHandle) {
    return "The " + caption + " failed to read the settings file for your " + name +
           ".\n\nPlease try again or contact Orvalis for help." + "\n\nError: " + std::to_string(r);
  }
  // A backup that holds only some of the settings restores only those: the
  // user checks the others.
  if (r == kDevicePartial || (r >= 0 && partly)) {
    // A result of 0 with `partly` set ends here, while a negative one other than kDevicePartial
    // goes on to the error text whatever `partly` says.
    return "The " + caption + " failed to restore some of the settings for your " + name +
           ".\n\nPlease check the settings after this updater is finished.";
  }
  if (r < 0) {
    return "The " + caption + " failed to restore the settings for your " + name + ".\n\nPlease try again.\n\n[Error " +
           std::to_string(r) + "]";
  }
  return std::string();
}
