/*
 * Reads each web setting by its key, with a default-constructed WebSettings supplying the
 * fallbacks.
 */
#include "web_settings.h"

namespace {

std::string ReadText(const SettingsStore& store, const char* key, const std::string& fallback) {
  // Turning an absent value into an empty one lets a single test cover both.
  const std::string value = store.ReadString(key).value_or("");
  return value.empty() ? fallback : value;
}

}  // namespace

WebSettings LoadWebSettings(const SettingsStore& store) {
  const WebSettings maker;
  return {ReadText(store, kWebServiceKey, maker.service), ReadText(store, kFeedbackRecipientKey, maker.recipient),
          ReadText(store, kWebSiteHostKey, maker.siteHost)};
}
