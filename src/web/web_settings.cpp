#include "web_settings.h"

namespace {

std::string ReadText(const SettingsStore& store, const char* key, const char* fallback) {
  const std::string value = store.ReadString(key).value_or("");
  return value.empty() ? fallback : value;
}

}  // namespace

WebSettings LoadWebSettings(const SettingsStore& store) {
  return {ReadText(store, kWebServiceKey, kDefaultWebService),
          ReadText(store, kFeedbackRecipientKey, kDefaultFeedbackRecipient),
          ReadText(store, kWebSiteHostKey, kDefaultWebSiteHost)};
}
