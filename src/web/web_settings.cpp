#include "web_settings.h"

namespace {

QString ReadText(QSettings& store, const char* key, const char* fallback) {
  const QString value = store.value(key).toString();
  return value.isEmpty() ? QString(fallback) : value;
}

}  // namespace

WebSettings LoadWebSettings(QSettings& store) {
  WebSettings settings;
  settings.service = ReadText(store, kWebServiceKey, kDefaultWebService);
  settings.recipient = ReadText(store, kFeedbackRecipientKey, kDefaultFeedbackRecipient);
  settings.siteHost = ReadText(store, kWebSiteHostKey, kDefaultWebSiteHost);
  return settings;
}
