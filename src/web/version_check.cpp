/*
 * Fetches the version service's answer, has it parsed, and compares the version found with the
 * caller's. Control then takes one of three ways: a failure, an offer to open the page, or a plain
 * notice. Each fills the report before its box is shown. The box texts are built by separate
 * functions that show nothing themselves, so presentation stays with the callback.
 */
#include "version_check.h"

#include "version_answer.h"
#include "web_codes.h"

WebBox VersionConnectErrorBox(const std::string& error) {
  std::string text =
      "Error connecting to Orvalis's version check service.\n"
      "This feature requires your computer to be connected \n"
      "to the internet.\n"
      "\n\nPlease make a connection to the internet and try again.";
  if (!error.empty()) text += "\n\nError: " + error;
  return {"Version Check Error", text, WebBoxKind::Error};
}

WebBox VersionAnswerErrorBox() {
  return {"Version Check Error",
          "Error parsing the version information returned by \n"
          "Orvalis's version check service.\n"
          "[error " + std::to_string(kWebAnswerUnreadable) + "]" +
              "\n\nPlease try again or contact Orvalis for help.",
          WebBoxKind::Error};
}

WebBox NewVersionBox(const std::string& title, const std::string& url, bool download) {
  const std::string text =
      download ? "There is newer version of " + title + " available for download." +
                     "\n\nWould you like to download this new version with your web browser now?"
               : "There is information about a newer version of " + title + "\navailable at " + url +
                     "\n\nWould you like to visit this page with your web browser now?";
  return {"New Version Available", text, WebBoxKind::Information, true};
}

WebBox BrowserLaunchErrorBox(const std::string& title, const std::string& url) {
  return {"Web Browser Launch Error",
          title + " had trouble launching your web browser.\n" + "Please try manually going to:\n" + url,
          WebBoxKind::Warning};
}

// The caller has already ruled out an older current version, so whatever is not equal is worded as
// newer.
WebBox VersionFinderBox(const std::string& title, uint32_t current, uint32_t latest) {
  const std::string text = current == latest ? "You are using the latest version of " + title + "."
                                             : "You are running a newer version of " + title +
                                                   "\nthan is available from Orvalis's web site.";
  return {"Version Finder", text, WebBoxKind::Information};
}

int32_t CheckVersion(const VersionCheckInput& input, WebClient& client, const ShowWebBox& box,
                     const OpenWebPage& open, VersionCheckReport* report) {
  VersionCheckReport local;
  // With no report from the caller, a local one takes its place, so the code below writes its
  // findings without null tests.
  VersionCheckReport& found = report ? *report : local;
  // Cleared before the first return, so a report used again keeps nothing from an earlier check.
  found = VersionCheckReport{};
  if (input.finderPath.empty() || input.current == 0) return 0;

  const WebReply reply = client.Get(input.finderPath, kVersionAnswerMax);
  VersionAnswer answer;
  if (reply.ok) answer = ParseVersionAnswer(reply.body);
  else answer.status = kWebConnectFailed;
  // Failure codes are negative and a read answer has status 1, so the sign alone separates them.
  if (answer.status < 0) {
    found.status = answer.status;
    if (!input.silent) {
      found.box = answer.status == kWebConnectFailed ? VersionConnectErrorBox(reply.error) : VersionAnswerErrorBox();
      box(*found.box);
    }
    // The caller gets 0 here just as when nothing was asked; only the report's status, such as
    // -1001, tells the two apart.
    return 0;
  }

  // The cast keeps the value, because the parser refuses versions above the int32_t maximum.
  found.status = static_cast<int32_t>(answer.latest);
  found.latest = answer.latest;
  found.url = answer.url;
  found.download = answer.download;
  // The silent flag is not consulted on this branch: 138 against 140 brings up the offer even in a
  // start-up check.
  if (input.current < answer.latest) {
    found.box = NewVersionBox(input.productTitle, answer.url, answer.download);
    if (box(*found.box)) {
      found.pageOpened = open(answer.url);
      // This box goes straight to the callback, so the report still holds the offer.
      if (!found.pageOpened) box(BrowserLaunchErrorBox(input.productTitle, answer.url));
    }
  } else if (!input.silent) {
    found.box = VersionFinderBox(input.productTitle, input.current, answer.latest);
    box(*found.box);
  }
  return found.status;
}
