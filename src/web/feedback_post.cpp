#include "feedback_post.h"

#include <QByteArray>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files.h"
#include "web_codes.h"

namespace {

// What the service's reply says when it took the feedback.
constexpr const char* kServiceConfirmation = "Script Completed";

// A name inside a quoted header parameter: quotes and line breaks are
// percent-encoded, so a file name cannot end the header or start a part; so
// are backslashes at its end, which would escape the closing quote (the
// others stay, as Windows paths are full of them).
QByteArray QuotedParameter(const std::string& text) {
  const size_t kept = text.find_last_not_of('\\') + 1;  // npos + 1 is 0: all backslashes
  QByteArray quoted;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted += "%22";
    else if (c == '\r') quoted += "%0D";
    else if (c == '\n') quoted += "%0A";
    else if (i >= kept) quoted += "%5C";
    else quoted += c;
  }
  return quoted;
}

QHttpPart TextPart(const FeedbackField& field) {
  QHttpPart part;
  part.setRawHeader("Content-Disposition", "form-data; name=\"" + QuotedParameter(field.name) + "\"");
  part.setBody(QByteArray::fromStdString(field.value));
  return part;
}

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

bool AttachFile(QHttpMultiPart& form, const std::string& path, const ShowWebBox* report) {
  const std::string name = std::filesystem::path(path).filename().string();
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
    if (report) (*report)(*FileSizeProblem(name, static_cast<int64_t>(std::max<uint64_t>(size, content.size()))));
    return false;
  }
  QHttpPart part;
  part.setRawHeader("Content-Disposition", "form-data; name=\"" + QuotedParameter(name) + "\"; filename=\"" +
                                               QuotedParameter(path) + "\"");
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
  part.setRawHeader("Content-Type", type.name().toUtf8());
  part.setBody(QByteArray::fromStdString(content));
  form.append(part);
  return true;
}

int32_t PostFeedback(WebClient& client, const std::vector<FeedbackField>& fields,
                     const std::array<std::string, 3>& alwaysAttached, const std::string& chosenFile,
                     const ShowWebBox& box, WebWorkListener* listener, std::string* error) {
  error->clear();
  auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
  for (const FeedbackField& field : fields) form->append(TextPart(field));
  for (const std::string& path : alwaysAttached) {
    if (!path.empty()) AttachFile(*form, path, nullptr);
  }
  if (!chosenFile.empty() && !AttachFile(*form, chosenFile, &box)) return kWebAttachmentRefused;

  const WebReply reply = client.Post(kFeedbackPath, form.release(), kFeedbackReplyMax, listener);
  if (!reply.ok) {
    *error = reply.error;
    return kWebPostFailed;
  }
  return reply.body.find(kServiceConfirmation) != std::string::npos ? kWebFeedbackSent : kWebPostFailed;
}
