// The feedback form's rules as data and pure functions: its lists, the checks
// run before sending (in their order), the file size limit and the texts of
// its boxes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "web_box.h"

// Largest file the user may send with a feedback (8 MB, included).
constexpr int64_t kFeedbackFileMax = 8388608;
// Longest description.
constexpr size_t kFeedbackDescriptionMax = 2048;

// An item of "Type of feedback": the word used in subjects and boxes and the
// description's label.
struct FeedbackTypeRow {
  const char* item;
  const char* word;
  const char* label;
};

// The items in list order; a selection outside them (none) means the first.
std::span<const FeedbackTypeRow> FeedbackTypes();
const FeedbackTypeRow& FeedbackTypeAt(int index);

// The items of "Please respond via" in list order.
std::span<const char* const> RespondViaItems();
constexpr int kRespondViaNone = 0;   // "No response necessary"
constexpr int kRespondViaEmail = 1;  // the choice the form opens with
// The item's text; "Unknown RespondVia" for no choice.
std::string RespondViaText(int index);

// What the main window hands the form before each opening.
struct FeedbackInfo {
  std::string productName;        // the main window's caption
  std::string versionText;        // the main window's version label
  std::string registeredName;
  std::string registeredCompany;
  std::string defaultRecipient;   // used when the user names no representative
  std::array<std::string, 3> alwaysAttached;  // the error file, then two empty entries
  std::string dialogFolder;       // where the file dialog first opens (then: the folder last used)
};

// What the user entered.
struct FeedbackEntry {
  std::string name;
  std::string company;
  std::string email;
  std::string telephone;
  int feedbackType = 0;
  int respondVia = kRespondViaEmail;
  std::string description;
  std::string emailTo;   // the representative's address, may be empty
  std::string sendFile;  // full path of the chosen file, may be empty
};

// The control a failed check puts the focus on.
enum class FeedbackControl { Name, Telephone, EmailTo, Email };

struct FeedbackProblem {
  WebBox box;
  FeedbackControl focus;
};

// The checks of Send, in order; the first that fails, or nothing.
std::optional<FeedbackProblem> CheckFeedbackEntry(const FeedbackEntry& entry);

// The box refusing a chosen file larger than the limit, or nothing.
std::optional<WebBox> FileSizeProblem(const std::string& fileName, int64_t size);

struct FeedbackField {
  std::string name;
  std::string value;
};

// The text fields of the post, in the order the service reads them.
std::vector<FeedbackField> FeedbackFields(const FeedbackInfo& info, const FeedbackEntry& entry,
                                          const std::string& installationPath, const std::string& computerInformation);

// Why a file could not be attached.
enum class AttachFailure { NotFound, InUse, Other };

WebBox AttachErrorBox(const std::string& fileName, AttachFailure failure, const std::string& message);
WebBox FeedbackSentBox(const std::string& typeWord);
WebBox FeedbackFailedBox(const std::string& typeWord, const std::string& error);
WebBox InternetAccessErrorBox(const std::string& siteHost, const std::string& error);
