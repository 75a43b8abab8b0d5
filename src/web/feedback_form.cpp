/*
 * Holds the feedback form's lists, checks and message texts without touching windows, files or the
 * network: functions take plain values and return boxes, fields or problems for the caller to show
 * or send. List positions link the parts, because an entry stores its feedback type and response
 * choice as indexes that FeedbackFields turns back into text. CheckFeedbackEntry is meant to run
 * before the fields are built, as FeedbackFields itself checks nothing.
 */
#include "feedback_form.h"

#include <cstdio>

namespace {

// The row order is the list order, and an entry's feedbackType indexes it. The first row also
// serves as the fallback for an index outside the table.
const FeedbackTypeRow kFeedbackTypes[] = {
    {"General Feedback", "General Feedback", "Please describe the feedback below"},
    {"Feature Suggestion", "Feature Suggestion", "Please describe the feature suggestion below"},
    {"Bug Report", "Bug Report", "Please describe the bug or issue below"},
    {"Other", "Other Feedback", "Please describe the other feedback below"},
};

// Positions 0 and 1 must stay in step with kRespondViaNone and kRespondViaEmail; moving an item
// changes which choice the contact check exempts and which one the form opens with.
const char* const kRespondVia[] = {
    "No response necessary",
    "Email",
    "Telephone (morning is best)",
    "Telephone (mid day is best)",
    "Telephone (afternoon is best)",
};

// Closing sentence shared by the two email address checks.
constexpr const char* kCompleteAddress =
    "Please enter a complete email address including\n"
    "the '@' symbol and domain name.";

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

std::span<const FeedbackTypeRow> FeedbackTypes() { return kFeedbackTypes; }

const FeedbackTypeRow& FeedbackTypeAt(int index) {
  // The sign is tested before the cast, so a "no selection" index such as -1 is turned away and
  // falls back to row 0.
  const bool listed = index >= 0 && static_cast<size_t>(index) < std::size(kFeedbackTypes);
  return kFeedbackTypes[listed ? index : 0];
}

std::span<const char* const> RespondViaItems() { return kRespondVia; }

std::string RespondViaText(int index) {
  const bool listed = index >= 0 && static_cast<size_t>(index) < std::size(kRespondVia);
  // Unlike the feedback type, a missing choice isn't replaced by the first item, which would tell
  // the reader that no response is wanted.
  return listed ? kRespondVia[index] : "Unknown RespondVia";
}

// Stops at the first problem, so the user sees one box at a time and the focus lands on the
// matching control. Passing means only that these simple tests succeeded: an address needs an '@'
// and nothing more is parsed.
std::optional<FeedbackProblem> CheckFeedbackEntry(const FeedbackEntry& entry) {
  if (entry.name.empty()) {
    return FeedbackProblem{{"Missing Information", "Please enter your name in the name field", WebBoxKind::Warning},
                           FeedbackControl::Name};
  }
  // Either contact detail is enough, whichever way of responding is chosen: "Email" with only a
  // telephone number passes. With "No response necessary" both may be empty.
  if (entry.email.empty() && entry.telephone.empty() && entry.respondVia != kRespondViaNone) {
    return FeedbackProblem{{"Missing Information",
                            "Please enter your phone number or email address so Orvalis "
                            "can respond to your feedback.",
                            WebBoxKind::Warning},
                           FeedbackControl::Telephone};
  }
  // An empty representative address is fine, because FeedbackFields then puts in the default
  // recipient.
  if (!entry.emailTo.empty() && !Has(entry.emailTo, "@")) {
    return FeedbackProblem{{"Bad Email Address",
                            std::string("The email address you entered for your Orvalis\n"
                                        "Representative isn't complete.\n\n") +
                                kCompleteAddress,
                            WebBoxKind::Warning},
                           FeedbackControl::EmailTo};
  }
  const bool blank = Has(entry.email, " ");
  if (!entry.email.empty() && (!Has(entry.email, "@") || blank)) {
    std::string text = std::string("The email address you entered doesn't seem to be correct.\n\n") + kCompleteAddress;
    if (blank) text += "\n\nPlease remove any space characters in the email address.";
    return FeedbackProblem{{"Bad Email Address", text, WebBoxKind::Warning}, FeedbackControl::Email};
  }
  return std::nullopt;
}

std::optional<WebBox> FileSizeProblem(const std::string& fileName, int64_t size) {
  // The limit itself is accepted: 8388608 bytes pass and 8388609 do not.
  if (size <= kFeedbackFileMax) return std::nullopt;
  char megabytes[32];
  // Megabytes are counted as 1048576 bytes, matching the limit, so 10000000 bytes show as "9.5".
  // Even the largest int64_t needs far fewer than 32 characters here.
  std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(size) / 1048576.0);
  return WebBox{"File Size Error",
                "The file \"" + fileName + "\" is too big.\n\n" +
                    "The maximun file size you can send with your feedback\n" + "is 8 megabytes (this file is " +
                    megabytes + " MB)." + "\n\nPlease choose a different file to send.",
                WebBoxKind::Error};
}

std::vector<FeedbackField> FeedbackFields(const FeedbackInfo& info, const FeedbackEntry& entry,
                                          const std::string& installationPath, const std::string& computerInformation) {
  // The index goes through the same fallback as the list, so an entry without a selection is sent
  // as "General Feedback".
  const std::string typeWord = FeedbackTypeAt(entry.feedbackType).word;
  // The names are what the receiving service sees, so renaming or reordering a field changes the
  // format of the post. Empty optional entries are still sent, as fields with an empty value,
  // which keeps the set of fields constant.
  return {
      {"EmailTo", entry.emailTo.empty() ? info.defaultRecipient : entry.emailTo},
      {"EmailSubject", info.productName + " " + typeWord},
      {"Name", entry.name},
      {"Company Name", entry.company},
      {"Email", entry.email},
      {"Telephone", entry.telephone},
      {"Respond Via", RespondViaText(entry.respondVia)},
      {"Registered Name", info.registeredName},
      {"Registered Company", info.registeredCompany},
      {"Software Version", info.productName + " version " + info.versionText},
      {"Installation Path", installationPath},
      {"Computer Information", computerInformation},
      {"Feedback", entry.description},
  };
}

// The system's message is added only for AttachFailure::Other; the two specific failures explain
// themselves and ignore `message`.
WebBox AttachErrorBox(const std::string& fileName, AttachFailure failure, const std::string& message) {
  std::string text = "Error sending the file \"" + fileName + "\". ";
  switch (failure) {
    case AttachFailure::NotFound:
      text += "\nThe file is empty or can't be found on the system.\n\nPlease check your file name and try again.";
      break;
    case AttachFailure::InUse:
      text += "\nThe file is open and in use with another application.\n\nPlease close the file and try again.";
      break;
    case AttachFailure::Other:
      text += "\n\nPlease try again.";
      if (!message.empty()) text += "\n\nError: " + message;
      break;
  }
  return {"Error Reading File", text, WebBoxKind::Error};
}

WebBox FeedbackSentBox(const std::string& typeWord) {
  return {"Feedback Successfully Sent", "Thank you for submitting your " + typeWord + ".", WebBoxKind::Information};
}

WebBox FeedbackFailedBox(const std::string& typeWord, const std::string& error) {
  std::string text = "There was an error trying to send your " + typeWord + " to Orvalis.\n\nPlease try again.";
  // A post can fail without an error text, when the service answers but doesn't confirm; the
  // "Error:" paragraph is then left out.
  if (!error.empty()) text += "\n\nError: " + error;
  return {"Error Sending Feedback", text, WebBoxKind::Warning};
}

WebBox InternetAccessErrorBox(const std::string& siteHost, const std::string& error) {
  std::string text = "Error connecting to Orvalis's customer feedback internet service.\n\n"
                     "This feature requires your computer to be connected to the internet\n"
                     "and be able to contact Orvalis's Web Site (" + siteHost + ")." +
                     "\n\nPlease make a connection to the internet and try again.";
  if (!error.empty()) text += "\n\nError: " + error;
  return {"Internet Access Error", text, WebBoxKind::Error};
}
