// The contact details the feedback form remembers from one use to the next.
#pragma once

#include <string>

#include "settings_keys.h"
#include "settings_store.h"

// The form keeps them under its own key (kFeedbackSettingsApplication).
struct FeedbackContacts {
  std::string name;
  std::string company;
  std::string phone;
  std::string email;
  std::string emailTo;
};

// Reads "Name", "Company", "Phone", "Email" and "EmailTo"; absent values are empty.
FeedbackContacts LoadFeedbackContacts(const SettingsStore& store);
// Writes the five values: 1, or the negated error of the first that could
// not be saved.
int32_t SaveFeedbackContacts(SettingsStore& store, const FeedbackContacts& contacts);
