/*
 * Assembles a feedback as a multipart form and posts it. PostFeedback adds the text fields, then
 * the standing attachments, then the user's file, and makes the request only when that last file
 * could be attached. AttachFile does the reading and turns each failure into a box if the caller
 * wants one.
 */
#include "feedback_post.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "content_types.h"
#include "files.h"
#include "web_codes.h"

namespace {

// What the service's reply says when it took the feedback.
constexpr const char* kServiceConfirmation = "Script Completed";

// Sorts errno values into the cases the error box has texts for; ENOTDIR counts as not found
// because a folder in the path isn't one.
AttachFailure FailureOf(int error) {
  if (error == ENOENT || error == ENOTDIR) return AttachFailure::NotFound;
  if (error == EBUSY || error == ETXTBSY) return AttachFailure::InUse;
  return AttachFailure::Other;
}

std::string FailureMessage(int error) {
  if (error == ELOOP) return "the file is a symbolic link";
  if (error == EINVAL || error == EISDIR) return "not a regular file";
  return std::strerror(error);
}

}  // namespace

bool AttachFile(MultipartForm& form, const std::string& path, const ShowWebBox* report) {
  const std::string name = FileNameOf(path);
  std::string content;
  // One byte past the limit tells a file that grew too big since it was chosen.
  const int error = -ReadRegularFileHead(path, static_cast<size_t>(kFeedbackFileMax) + 1, &content);
  if (error != 0) {
    if (report) (*report)(AttachErrorBox(name, FailureOf(error), FailureMessage(error)));
    return false;
  }
  if (content.size() > static_cast<size_t>(kFeedbackFileMax)) {
    uint64_t size = content.size();
    FileSize(path, &size);  // the size it has now, for the box; at least what was read
    // Taking the larger size keeps the dereference valid: if the file shrank again after the read,
    // the 8388609 bytes already read still exceed the limit, so FileSizeProblem returns a box.
    if (report) (*report)(*FileSizeProblem(name, static_cast<int64_t>(std::max<uint64_t>(size, content.size()))));
    return false;
  }
  form.AddFile(name, path, ContentTypeOf(name), std::move(content));
  return true;
}

int32_t PostFeedback(WebClient& client, const std::vector<FeedbackField>& fields,
                     const std::array<std::string, 3>& alwaysAttached, const std::string& chosenFile,
                     const ShowWebBox& box, WebWorkListener* listener, std::string* error) {
  // Cleared first so that an earlier call's text can't be mistaken for the reason when the service
  // merely doesn't confirm.
  error->clear();
  MultipartForm form;
  for (const FeedbackField& field : fields) form.AddField(field.name, field.value);
  for (const std::string& path : alwaysAttached) {
    // The result is ignored on purpose: a standing attachment that can't be read is left out and
    // the feedback still goes.
    if (!path.empty()) AttachFile(form, path, nullptr);
  }
  if (!chosenFile.empty() && !AttachFile(form, chosenFile, &box)) return kWebAttachmentRefused;

  const WebReply reply = client.Post(kFeedbackPath, form.Encode(), kFeedbackReplyMax, listener);
  if (!reply.ok) {
    *error = reply.error;
    return kWebPostFailed;
  }
  // A successful request isn't enough; the body must contain the confirmation text, otherwise the
  // result is a failure with `error` left empty.
  return reply.body.find(kServiceConfirmation) != std::string::npos ? kWebFeedbackSent : kWebPostFailed;
}
