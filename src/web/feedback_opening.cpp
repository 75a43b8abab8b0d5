/*
 * Prepares the log and tests the connection ahead of the feedback form. The two steps are
 * independent, and a failed connection is reported through the box callback before false is
 * returned.
 */
#include "feedback_opening.h"

#include "feedback_form.h"
#include "orva_log.h"

void PrepareFeedbackErrorFile(OrvaLog& log, const std::string& caption) {
  if (log.LogSize() > 0) {
    log.LogKeepTail(kFeedbackErrorFileTail);
  } else {
    log.LogPrint(kLogMilestone, caption.c_str(), "Launching web feedback with an empty error file.");
  }
}

bool CheckFeedbackService(WebClient& client, const std::string& siteHost, const ShowWebBox& box) {
  const WebReply reply = client.Get("/", kStatusOnly);
  if (!reply.ok) box(InternetAccessErrorBox(siteHost, reply.error));
  return reply.ok;
}
