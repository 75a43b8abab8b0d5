/*
 * Moves the contact details between the struct and a settings store, using the same five value
 * names for reading and writing.
 */
#include "feedback_contacts.h"

FeedbackContacts LoadFeedbackContacts(const SettingsStore& store) {
  auto read = [&store](const char* key) { return store.ReadString(key).value_or(""); };
  return {read("Name"), read("Company"), read("Phone"), read("Email"), read("EmailTo")};
}

int32_t SaveFeedbackContacts(SettingsStore& store, const FeedbackContacts& contacts) {
  // All five writes are done before any result is looked at, so one failure doesn't keep the later
  // values from being saved.
  const int32_t written[] = {store.WriteString("Name", contacts.name), store.WriteString("Company", contacts.company),
                             store.WriteString("Phone", contacts.phone), store.WriteString("Email", contacts.email),
                             store.WriteString("EmailTo", contacts.emailTo)};
  for (const int32_t rc : written) {
    if (rc < 0) return rc;
  }
  return 1;
}
