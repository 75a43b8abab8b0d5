/*
 * Checks the feedback form's logic on plain values, without a window, a server or real files. An
 * entry passes through CheckFeedbackEntry, which returns nothing or the first problem with the
 * control to focus and the box to show; FeedbackFields then turns an accepted entry into the
 * ordered list of fields to post. The remaining tests pin the file size limit, the words and
 * labels of the feedback types and the wording of the failure boxes. Texts are compared literally,
 * so a change of wording has to be made here as well.
 */
#include "feedback_form.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds an entry from the fields the checks look at; company, feedback type and description keep
// their defaults. The strings are taken by value and moved in, so callers can pass literals.
FeedbackEntry Entry(std::string name, std::string email, std::string telephone, int respondVia,
                    std::string emailTo = "") {
  FeedbackEntry entry;
  entry.name = std::move(name);
  entry.email = std::move(email);
  entry.telephone = std::move(telephone);
  entry.respondVia = respondVia;
  entry.emailTo = std::move(emailTo);
  return entry;
}

// One entry and the first problem expected from it. `name` only labels a failed comparison, and
// `caption` is not looked at when `focus` is empty.
struct CheckCase {
  const char* name;
  FeedbackEntry entry;
  std::optional<FeedbackControl> focus;  // nothing: the form may be sent
  const char* caption;
};

TEST(FeedbackChecks, RunInOrderAndFocusTheControl) {
  // Rows with two faults fix the order: a missing name wins over a bad address, and the
  // representative's address is judged before the user's own. The telephone row asks for a
  // response by email and passes, so one contact of either kind is enough whichever way was
  // chosen. The value 3 is another way to respond and needs a contact too.
  const CheckCase cases[] = {
      {"a name and no response wanted", Entry("Ann", "", "", kRespondViaNone), std::nullopt, ""},
      {"a name and a telephone", Entry("Ann", "", "555 0100", kRespondViaEmail), std::nullopt, ""},
      {"a complete address", Entry("Ann", "ann@example.com", "", kRespondViaEmail, "rep@example.com"),
       std::nullopt, ""},
      {"no name", Entry("", "ann@example.com", "", kRespondViaEmail), FeedbackControl::Name, "Missing Information"},
      {"no name comes before a bad address", Entry("", "bad", "", kRespondViaEmail), FeedbackControl::Name,
       "Missing Information"},
      {"no way to respond", Entry("Ann", "", "", kRespondViaEmail), FeedbackControl::Telephone, "Missing Information"},
      {"no way to respond by telephone", Entry("Ann", "", "", 3), FeedbackControl::Telephone, "Missing Information"},
      {"representative without @", Entry("Ann", "ann@example.com", "", kRespondViaEmail, "rep"),
       FeedbackControl::EmailTo, "Bad Email Address"},
      {"representative checked before the user's address", Entry("Ann", "bad", "", kRespondViaEmail, "rep"),
       FeedbackControl::EmailTo, "Bad Email Address"},
      {"address without @", Entry("Ann", "ann.example.com", "", kRespondViaEmail), FeedbackControl::Email,
       "Bad Email Address"},
      {"address with a blank", Entry("Ann", "ann @example.com", "", kRespondViaEmail), FeedbackControl::Email,
       "Bad Email Address"},
  };
  for (const CheckCase& c : cases) {
    const auto problem = CheckFeedbackEntry(c.entry);
    // Has to be an ASSERT: it leaves the test on a mismatch, and the lines below dereference both
    // optionals.
    ASSERT_EQ(problem.has_value(), c.focus.has_value()) << c.name;
    if (!problem) continue;
    EXPECT_EQ(problem->focus, *c.focus) << c.name;
    EXPECT_EQ(problem->box.caption, c.caption) << c.name;
    EXPECT_EQ(problem->box.kind, WebBoxKind::Warning) << c.name;
  }
}

TEST(FeedbackChecks, BadAddressTexts) {
  // Shared by the user's and the representative's message, which differ only in their opening
  // sentence.
  const std::string complete = "Please enter a complete email address including\nthe '@' symbol and domain name.";
  const std::string wrong = "The email address you entered doesn't seem to be correct.\n\n" + complete;
  EXPECT_EQ(CheckFeedbackEntry(Entry("Ann", "ann", "", kRespondViaEmail))->box.text, wrong);
  // This address has its '@', yet it gets the same text as an incomplete one, with the hint about
  // spaces added at the end.
  EXPECT_EQ(CheckFeedbackEntry(Entry("Ann", "ann @x.com", "", kRespondViaEmail))->box.text,
            wrong + "\n\nPlease remove any space characters in the email address.");
  // The phone number "1" satisfies the check for a way to respond, so the empty user address is no
  // problem and the representative's is the one reported.
  EXPECT_EQ(CheckFeedbackEntry(Entry("Ann", "", "1", kRespondViaEmail, "rep"))->box.text,
            "The email address you entered for your Orvalis\nRepresentative isn't complete.\n\n" + complete);
  EXPECT_EQ(CheckFeedbackEntry(Entry("Ann", "", "", kRespondViaEmail))->box.text,
            "Please enter your phone number or email address so Orvalis can respond to your feedback.");
}

TEST(FeedbackFileSize, EightMegabytesIncluded) {
  // The size is passed as a number, so no file needs to exist. Zero bytes is no size problem, and
  // the limit itself is still allowed.
  EXPECT_FALSE(FileSizeProblem("log.zip", 0));
  EXPECT_FALSE(FileSizeProblem("log.zip", kFeedbackFileMax));
  // One byte over the limit is refused, though with one decimal it still reads 8.0 MB.
  const auto refused = FileSizeProblem("log.zip", kFeedbackFileMax + 1);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->caption, "File Size Error");
  EXPECT_EQ(refused->kind, WebBoxKind::Error);
  EXPECT_EQ(refused->text,
            "The file \"log.zip\" is too big.\n\nThe maximun file size you can send with your feedback\n"
            "is 8 megabytes (this file is 8.0 MB).\n\nPlease choose a different file to send.");
  // 13107200 / 1048576 = 12.5, so megabytes are counted in units of 1024 * 1024 bytes.
  EXPECT_NE(FileSizeProblem("big.bin", 13107200)->text.find("(this file is 12.5 MB)"), std::string::npos);
}

TEST(FeedbackFields, InTheServiceOrder) {
  FeedbackInfo info;
  info.productName = "HandRead Firmware Updater";
  info.versionText = "HR 1.38 for hardware 'A' & 'B'";
  info.defaultRecipient = "support@orvalis.com";
  // Way to respond 4 gives the "afternoon is best" text below, and feedback type 3 gives the
  // "Other Feedback" in the subject.
  FeedbackEntry entry = Entry("Ann Lee", "ann@example.com", "555 0100", 4);
  entry.company = "Fields Ltd";
  entry.feedbackType = 3;
  entry.description = "It works.";

  // The installation path and the computer's description are arguments, so their values can be
  // compared exactly.
  const auto fields = FeedbackFields(info, entry, "/opt/orva/orvabsl", "Debian 12 (Version 12 kernel 6.1)");
  // Copied into pairs so that one comparison covers names, values, order and count, and prints
  // both lists when they differ.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const FeedbackField& field : fields) pairs.emplace_back(field.name, field.value);
  // Every field is present even when its value is empty, as with the two registered ones, so each
  // keeps its position.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"EmailTo", "support@orvalis.com"},
      {"EmailSubject", "HandRead Firmware Updater Other Feedback"},
      {"Name", "Ann Lee"},
      {"Company Name", "Fields Ltd"},
      {"Email", "ann@example.com"},
      {"Telephone", "555 0100"},
      {"Respond Via", "Telephone (afternoon is best)"},
      {"Registered Name", ""},
      {"Registered Company", ""},
      {"Software Version", "HandRead Firmware Updater version HR 1.38 for hardware 'A' & 'B'"},
      {"Installation Path", "/opt/orva/orvabsl"},
      {"Computer Information", "Debian 12 (Version 12 kernel 6.1)"},
      {"Feedback", "It works."},
  };
  EXPECT_EQ(pairs, expected);

  // The same entry again, now with a chosen recipient, which replaces the default one. The index
  // -1 is treated differently by the two lists: the feedback type falls back to the general one,
  // while the way to respond is reported as unknown.
  entry.emailTo = "rep@example.com";
  entry.respondVia = -1;
  entry.feedbackType = -1;
  const auto chosen = FeedbackFields(info, entry, "", "");
  EXPECT_EQ(chosen[0].value, "rep@example.com");
  EXPECT_EQ(chosen[1].value, "HandRead Firmware Updater General Feedback");
  EXPECT_EQ(chosen[6].value, "Unknown RespondVia");
}

TEST(FeedbackTypes, WordsAndLabels) {
  // The labels are not built from the words: type 0 drops "general" and type 2 adds "or issue".
  // The last row shows that -1 gives the same pair as 0.
  const std::vector<std::tuple<int, std::string, std::string>> expected = {
      {0, "General Feedback", "Please describe the feedback below"},
      {1, "Feature Suggestion", "Please describe the feature suggestion below"},
      {2, "Bug Report", "Please describe the bug or issue below"},
      {3, "Other Feedback", "Please describe the other feedback below"},
      {-1, "General Feedback", "Please describe the feedback below"},
  };
  for (const auto& [index, word, label] : expected) {
    EXPECT_EQ(FeedbackTypeAt(index).word, word) << index;
    EXPECT_EQ(FeedbackTypeAt(index).label, label) << index;
  }
}

TEST(FeedbackBoxes, ErrorLineOnlyWithAMessage) {
  EXPECT_EQ(FeedbackFailedBox("Bug Report", "").text,
            "There was an error trying to send your Bug Report to Orvalis.\n\nPlease try again.");
  // A message adds a paragraph at the end; without one no bare "Error:" is left behind.
  EXPECT_EQ(FeedbackFailedBox("Bug Report", "refused").text,
            "There was an error trying to send your Bug Report to Orvalis.\n\nPlease try again.\n\nError: refused");
  // NotFound and InUse bring their own explanation and advice, so the message "x" must not appear
  // in either text.
  EXPECT_EQ(AttachErrorBox("a.txt", AttachFailure::NotFound, "x").text,
            "Error sending the file \"a.txt\". \nThe file is empty or can't be found on the system."
            "\n\nPlease check your file name and try again.");
  EXPECT_EQ(AttachErrorBox("a.txt", AttachFailure::InUse, "x").text,
            "Error sending the file \"a.txt\". \nThe file is open and in use with another application."
            "\n\nPlease close the file and try again.");
  // Without a known reason or a message only the first line and the request to try again remain.
  // The blank after the quoted name belongs to the text in all three cases.
  EXPECT_EQ(AttachErrorBox("a.txt", AttachFailure::Other, "").text,
            "Error sending the file \"a.txt\". \n\nPlease try again.");
}

}  // namespace
