#include "feedback_contacts.h"

FeedbackContacts LoadFeedbackContacts(QSettings& store) {
  return {store.value("Name").toString(), store.value("Company").toString(), store.value("Phone").toString(),
          store.value("Email").toString(), store.value("EmailTo").toString()};
}

void SaveFeedbackContacts(QSettings& store, const FeedbackContacts& contacts) {
  store.setValue("Name", contacts.name);
  store.setValue("Company", contacts.company);
  store.setValue("Phone", contacts.phone);
  store.setValue("Email", contacts.email);
  store.setValue("EmailTo", contacts.emailTo);
  store.sync();
}
