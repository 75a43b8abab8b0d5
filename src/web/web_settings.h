// The settings that name the web services, kept in the updater's settings
// store beside its other settings, with the values used when they are absent.
#pragma once

#include <string>

#include "settings_store.h"

// Keys in the updater's settings store.
inline constexpr const char* kWebServiceKey = "WebService";
inline constexpr const char* kFeedbackRecipientKey = "FeedbackRecipient";
inline constexpr const char* kWebSiteHostKey = "WebSiteHost";

// Values used when a key is absent.
inline constexpr const char* kDefaultWebService = "https://www.orvalis.com";
inline constexpr const char* kDefaultFeedbackRecipient = "support@orvalis.com";
inline constexpr const char* kDefaultWebSiteHost = "www.orvalis.com";

struct WebSettings {
  // The version check and the feedback service: scheme, host and port.
  std::string service = kDefaultWebService;
  // Where feedback goes when the user names no representative.
  std::string recipient = kDefaultFeedbackRecipient;
  // The maker's web site, named to the user when the service cannot be reached.
  std::string siteHost = kDefaultWebSiteHost;
};

// Reads the three settings; an absent or empty value gives its default.
WebSettings LoadWebSettings(const SettingsStore& store);
