// The settings that name the web services, kept in the updater's settings
// store beside its other settings, with the values used when they are absent.
#pragma once

#include <string>

#include "maker_contact.h"
#include "settings_store.h"

// Keys in the updater's settings store.
inline constexpr const char* kWebServiceKey = "WebService";
inline constexpr const char* kFeedbackRecipientKey = "FeedbackRecipient";
inline constexpr const char* kWebSiteHostKey = "WebSiteHost";

// Each value is the maker's own when its key is absent.
struct WebSettings {
  // The version check and the feedback service: scheme, host and port.
  std::string service = MakerWebSite();
  // Where feedback goes when the user names no representative.
  std::string recipient = kMakerSupportAddress;
  // The maker's web site, named to the user when the service cannot be reached.
  std::string siteHost = kMakerWebHost;
};

// Reads the three settings; an absent or empty value gives its default.
WebSettings LoadWebSettings(const SettingsStore& store);
