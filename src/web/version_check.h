// The check for a newer firmware version than the one the updater carries,
// with the boxes it shows and the offer to open the service's page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "web_box.h"
#include "web_client.h"

struct VersionCheckInput {
  uint32_t current = 0;      // version number of the carried or loaded image (1.38 is 138)
  std::string finderPath;    // the instrument type's path on the version service; "" for none
  bool silent = false;       // the start-up check: only a newer version is shown
  std::string productTitle;  // for example "HandRead Firmware Updater"
};

// Asks the system to open a web page in the user's browser; false when it could not.
using OpenWebPage = std::function<bool(const std::string& url)>;

// What a check found and showed.
struct VersionCheckReport {
  int32_t status = 0;       // the latest version number, a failure code, or 0 when nothing was asked
  uint32_t latest = 0;
  std::string url;
  bool download = false;
  std::optional<WebBox> box;  // the box shown about the version (not the launch error)
  bool pageOpened = false;
};

// Asks the service for the latest version and tells the user what it found:
// a newer version is offered (even when silent); the same, an older one and
// failures are shown only when not silent. Opens the page only when the user
// answers Yes. Returns the latest version number, or 0 when there was nothing
// to check or the check failed; `report` (may be null) receives the details.
int32_t CheckVersion(const VersionCheckInput& input, WebClient& client, const ShowWebBox& box,
                     const OpenWebPage& open, VersionCheckReport* report = nullptr);

// The texts of the check's boxes.
WebBox VersionConnectErrorBox(const std::string& error);
WebBox VersionAnswerErrorBox();
WebBox NewVersionBox(const std::string& title, const std::string& url, bool download);
WebBox BrowserLaunchErrorBox(const std::string& title, const std::string& url);
WebBox VersionFinderBox(const std::string& title, uint32_t current, uint32_t latest);
