/*
 * Posts feedback to a loopback server and checks what arrives, what is refused before sending and
 * which result the caller gets. Each test goes through the fixture's post(), which hands
 * PostFeedback the same fields plus the files of the case; the server records the request, the box
 * handler records the messages shown, and `error` receives the failure text. The server's requests
 * and the boxes pile up during a test, so loops clear them before they count.
 */
#include "feedback_post.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "web_codes.h"
#include "web_fixture.h"

namespace fs = std::filesystem;

namespace {

// The last value holds a line break, which must arrive unchanged inside its part.
const std::vector<FeedbackField> kFields = {{"EmailTo", "support@orvalis.com"}, {"Name", "Ann Lee"},
                                            {"Feedback", "line one\r\nline two"}};

class FeedbackPostTest : public WebFixture {
 protected:
  std::string error;

  // The base class is set up first, then the confirming answer is registered. A test that wants
  // another reply registers it over this one.
  void SetUp() override {
    WebFixture::SetUp();
    server.answer(kFeedbackPath, {200, "<html>Script Completed</html>"});
  }

  std::string write(const std::string& name, const std::string& content) {
    std::ofstream(dir.file(name), std::ios::binary) << content;
    return dir.file(name);
  }

  // `chosen` is the file the user picked and `always` holds up to three paths that go along before
  // it; an empty string means no file. The result is returned and the failure text ends up in
  // `error`.
  int32_t post(const std::string& chosen, std::array<std::string, 3> always = {}, WebWorkListener* listener = nullptr) {
    return PostFeedback(client, kFields, always, chosen, boxes.handler(), listener, &error);
  }
};

TEST_F(FeedbackPostTest, FieldsThenFilesArriveInOrder) {
  const std::string errors = write("HandRead Firmware Updater.errors.txt", "12 Nov 2013 - OrvaBSL: started\r\n");
  // The explicit length of 12 keeps the zero byte and what follows it; built from the bare
  // literal, the string would stop after "binary".
  const std::string chosen = write("notes.txt", std::string("binary\0bytes", 12));
  EXPECT_EQ(post(chosen, {errors, "", ""}), kWebFeedbackSent);
  EXPECT_EQ(error, "");

  ASSERT_EQ(server.requests.size(), 1u);
  const RecordedRequest& request = server.requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, kFeedbackPath);
  EXPECT_EQ(request.headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
  const auto parts = FormParts(request);
  // Three fields, the file from `always`, then the chosen one.
  ASSERT_EQ(parts.size(), 5u);
  for (size_t i = 0; i < kFields.size(); ++i) {
    EXPECT_EQ(parts[i].name.toStdString(), kFields[i].name);
    EXPECT_EQ(parts[i].body.toStdString(), kFields[i].value);
    // Without a file name the receiver takes the part for a plain field.
    EXPECT_TRUE(parts[i].fileName.isEmpty());
  }
  EXPECT_EQ(parts[3].name, "HandRead Firmware Updater.errors.txt");
  // The full path goes into the file name, while the part's name is just its last component.
  EXPECT_EQ(parts[3].fileName.toStdString(), errors);
  EXPECT_EQ(parts[3].contentType, "text/plain");
  EXPECT_EQ(parts[3].body, "12 Nov 2013 - OrvaBSL: started\r\n");
  EXPECT_EQ(parts[4].name, "notes.txt");
  EXPECT_EQ(parts[4].body, QByteArray("binary\0bytes", 12));
}

TEST_F(FeedbackPostTest, ServiceRepliesDecideTheResult) {
  struct ReplyCase {
    const char* name;
    CannedReply reply;
    int32_t result;
    bool errorText;
  };
  // The third row carries the confirming text but has status 500, so the status outweighs the
  // body. A missing confirmation leaves `error` empty, since the exchange itself worked.
  const ReplyCase cases[] = {
      {"confirmed", {200, "Script Completed"}, kWebFeedbackSent, false},
      {"not confirmed", {200, "<html>Thank you</html>"}, kWebPostFailed, false},
      {"server error", {500, "Script Completed"}, kWebPostFailed, true},
  };
  for (const ReplyCase& c : cases) {
    server.answer(kFeedbackPath, c.reply);
    EXPECT_EQ(post(""), c.result) << c.name;
    EXPECT_EQ(!error.empty(), c.errorText) << c.name;
  }
  // These failures are reported through the result alone; no box is shown from inside the post.
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FeedbackPostTest, ChosenFileThatCannotBeReadSendsNothing) {
  // The link's target is a readable file, so the link is refused for being a link and not because
  // it leads nowhere.
  const std::string target = write("secret.txt", "not for sending");
  fs::create_symlink(target, dir.file("link.txt"));
  fs::create_directory(dir.file("folder"));
  struct FileCase {
    const char* name;
    std::string path;
    std::string textPart;
  };
  const FileCase cases[] = {
      {"gone", dir.file("gone.txt"), "\nThe file is empty or can't be found on the system."},
      {"symbolic link", dir.file("link.txt"), "Error: the file is a symbolic link"},
      {"folder", dir.file("folder"), "Error: not a regular file"},
  };
  for (const FileCase& c : cases) {
    // Each refusal must show exactly one box, so those of the previous case are dropped first.
    boxes.shown.clear();
    EXPECT_EQ(post(c.path), kWebAttachmentRefused) << c.name;
    ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
    EXPECT_EQ(boxes.shown[0].caption, "Error Reading File") << c.name;
    EXPECT_NE(boxes.shown[0].text.find(c.textPart), std::string::npos) << c.name << ": " << boxes.shown[0].text;
  }
  EXPECT_TRUE(server.requests.empty());
}

TEST_F(FeedbackPostTest, MissingErrorFileIsLeftOutSilently) {
  // Unlike a chosen file, a missing file from `always` does not stop the post: only the fields are
  // sent.
  EXPECT_EQ(post("", {dir.file("no-errors.txt"), "", ""}), kWebFeedbackSent);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(FormParts(server.requests.at(0)).size(), kFields.size());
}

TEST_F(FeedbackPostTest, FileNameCannotBreakThePartHeader) {
  struct NameCase {
    std::string name;
    const char* sent;
  };
  // Quotes, carriage returns and line feeds become %22, %0D and %0A, so the name stays inside its
  // quoted header value. In the last row the two closing backslashes are both encoded, while those
  // between the folders are kept.
  const NameCase cases[] = {
      {"a\"b\r\nContent-Type: evil.txt", "a%22b%0D%0AContent-Type: evil.txt"},
      // A backslash before the closing quote would escape it; the others stay.
      {"notes\\", "notes%5C"},
      {"C:\\logs\\run\\\\", "C:\\logs\\run%5C%5C"},
  };
  for (const NameCase& c : cases) {
    server.requests.clear();
    const std::string odd = write(c.name, "body");
    EXPECT_EQ(post(odd), kWebFeedbackSent) << c.sent;
    const auto parts = FormParts(server.requests.at(0));
    ASSERT_EQ(parts.size(), kFields.size() + 1) << c.sent;
    EXPECT_EQ(parts.back().name, c.sent);
    EXPECT_FALSE(parts.back().disposition.contains("\\\"")) << parts.back().disposition.toStdString();
    // The file name is the full path, so only its end is known; the part's name is compared whole.
    EXPECT_TRUE(parts.back().fileName.endsWith(c.sent)) << parts.back().fileName.toStdString();
    EXPECT_EQ(parts.back().body, "body");
  }
}

TEST_F(FeedbackPostTest, ChosenFileIsMeasuredAgainWhenSent) {
  struct SizeCase {
    uint64_t size;
    int32_t result;
    const char* shownSize;  // in the box; "" for none
  };
  // The limit, one byte more, and far more. The 200.0 MB in the last box cannot come from counting
  // the bytes read, so the file's real size has to be asked for separately.
  const SizeCase cases[] = {
      {8388608, kWebFeedbackSent, ""},
      {8388609, kWebAttachmentRefused, "(this file is 8.0 MB)"},
      // Only its first 8 MB and one byte are read.
      {200 * 1048576ull, kWebAttachmentRefused, "(this file is 200.0 MB)"},
  };
  for (const SizeCase& c : cases) {
    // Chosen small, grown since.
    const std::string chosen = write("grows.bin", "6bytes");
    // Grows the six-byte file in place; the added bytes read as zeros and need not be written one
    // by one.
    fs::resize_file(chosen, c.size);
    server.requests.clear();
    boxes.shown.clear();
    EXPECT_EQ(post(chosen), c.result) << c.size;
    // Accepted sizes end here with the attachment's length checked; the lines after this block are
    // for refusals only.
    if (c.shownSize[0] == '\0') {
      EXPECT_TRUE(boxes.shown.empty()) << c.size;
      ASSERT_EQ(server.requests.size(), 1u);
      EXPECT_EQ(FormParts(server.requests[0]).back().body.size(), static_cast<qsizetype>(c.size));
      continue;
    }
    EXPECT_TRUE(server.requests.empty()) << c.size;
    ASSERT_EQ(boxes.shown.size(), 1u) << c.size;
    EXPECT_EQ(boxes.shown[0].caption, "File Size Error");
    EXPECT_EQ(boxes.shown[0].kind, WebBoxKind::Error);
    EXPECT_NE(boxes.shown[0].text.find(c.shownSize), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(boxes.shown[0].text.rfind("The file \"grows.bin\" is too big.", 0), 0u);
  }
}

// Closes the client's connection as soon as the upload has started.
class AbortOnFirstProgress : public WebWorkListener {
 public:
  // Holds only a reference, so the client has to outlive the listener.
  explicit AbortOnFirstProgress(WebClient& client) : client_(client) {}
  // Only the upload's total is kept; the reading phase reports through the same calls and would
  // overwrite it.
  void HTTPWorkBegin(WebWorkMode mode, int64_t total) override {
    if (mode == WebWorkMode::Write) expected = total;
  }
  void HTTPWork(WebWorkMode mode, int64_t done) override {
    // Aborts only while part of the body is still unsent. Until the upload has begun `expected` is
    // 0, so the condition cannot hold.
    if (mode == WebWorkMode::Write && done > 0 && done < expected) client_.Abort();
  }
  // Adds 1 for the end of an upload and 0 for the end of a download.
  void HTTPWorkEnd(WebWorkMode mode) override { ended += mode == WebWorkMode::Write; }
  int64_t expected = 0;
  int ended = 0;

 private:
  WebClient& client_;
};

TEST_F(FeedbackPostTest, ClosingDuringTheUploadFailsThePost) {
  // Four megabytes, so that progress is reported before the body is finished. A small body could
  // go out in one step with `done` equal to `expected`, and the abort would not happen.
  const std::string big = write("big.bin", std::string(4 * 1024 * 1024, 'x'));
  AbortOnFirstProgress closer(client);
  EXPECT_EQ(post(big, {}, &closer), kWebPostFailed);
  // The total also counts the fields and the part headers, so it exceeds the file's size.
  EXPECT_GT(closer.expected, 4 * 1024 * 1024);
  // The end must be reported once even though the upload was cut off, or a progress display would
  // stay open.
  EXPECT_EQ(closer.ended, 1);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(server.requests.empty());  // the whole body never arrived
}

}  // namespace
