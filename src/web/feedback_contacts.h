// The contact details the feedback form remembers from one use to the next.
#pragma once

#include <QSettings>
#include <QString>

#include "web_settings.h"

// The form's own settings store: QSettings(kSettingsOrganization, kFeedbackSettingsApplication).
inline constexpr const char* kFeedbackSettingsApplication = "FeedbackForm";

struct FeedbackContacts {
  QString name;
  QString company;
  QString phone;
  QString email;
  QString emailTo;
};

// Reads "Name", "Company", "Phone", "Email" and "EmailTo"; absent values are empty.
FeedbackContacts LoadFeedbackContacts(QSettings& store);
// Writes the five values.
void SaveFeedbackContacts(QSettings& store, const FeedbackContacts& contacts);
