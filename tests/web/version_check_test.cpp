/*
 * Drives CheckVersion from request to message box against a loopback server, with the browser
 * replaced by a callback that records addresses. A test sets the server's answer and, where
 * needed, the scripted replies, calls check(), and then looks at the returned version, the boxes,
 * the opened addresses and the report. The installed version is 138 except where a test passes 0
 * to switch the check off. Silent checks show a box only for a newer version, while checks from
 * the menu also report the other outcomes.
 */
#include "version_check.h"

#include <gtest/gtest.h>

#include "web_codes.h"
#include "web_fixture.h"

namespace {

constexpr const char* kPath = "/versionfinder/HandRead-Firmware.html";
constexpr const char* kTitle = "HandRead Firmware Updater";
const std::string kPage = "http://www.orvalis.com/handread.html";

class VersionCheckTest : public WebFixture {
 protected:
  std::vector<std::string> opened;
  // What the browser callback returns; false plays a browser that cannot be started.
  bool openWorks = true;

  // Checks as installed version 1.38. The callback records the address before it returns
  // openWorks, so a failed launch is still seen in opened.
  int32_t check(bool silent, VersionCheckReport* report = nullptr, std::string path = kPath) {
    return CheckVersion(VersionCheckInput{138, path, silent, kTitle}, client, boxes.handler(),
                        [this](const std::string& url) {
                          opened.push_back(url);
                          return openWorks;
                        },
                        report);
  }
};

struct BodyCase {
  const char* name;
  std::string body;
  bool silent;
  int32_t result;
  const char* caption;  // "" for no box
  std::string text;
};

// The result is the version the service offers, whether newer or not: 1.2 is returned as 120
// although 138 is installed. It is 0 when the answer cannot be read.
TEST_F(VersionCheckTest, AnswersShowTheirBoxes) {
  const std::string newer = std::string("There is information about a newer version of ") + kTitle + "\navailable at " +
                            kPage + "\n\nWould you like to visit this page with your web browser now?";
  const std::string download = std::string("There is newer version of ") + kTitle + " available for download." +
                               "\n\nWould you like to download this new version with your web browser now?";
  const std::string parse =
      "Error parsing the version information returned by \nOrvalis's version check service.\n[error -1002]"
      "\n\nPlease try again or contact Orvalis for help.";
  const BodyCase cases[] = {
      {"same, menu", "1.38 " + kPage, false, 138, "Version Finder",
       "You are using the latest version of HandRead Firmware Updater."},
      {"same, silent", "1.38 " + kPage, true, 138, "", ""},
      {"newer, menu", "1.39 " + kPage, false, 139, "New Version Available", newer},
      {"newer, silent", "1.39 " + kPage, true, 139, "New Version Available", newer},
      {"download", "1.39 http://www.orvalis.com/HR-Setup.exe", false, 139, "New Version Available", download},
      {"whole number", "139 " + kPage, false, 139, "New Version Available", newer},
      {"older, menu", "1.2 " + kPage, false, 120, "Version Finder",
       "You are running a newer version of HandRead Firmware Updater\nthan is available from Orvalis's web site."},
      {"older, silent", "1.2 " + kPage, true, 120, "", ""},
      {"no http, menu", "1.39 www.orvalis.com", false, 0, "Version Check Error", parse},
      {"no http, silent", "1.39 www.orvalis.com", true, 0, "", ""},
      {"not a web address, menu", "1.39 httpfoo", false, 0, "Version Check Error", parse},
  };
  for (const BodyCase& c : cases) {
    server.answer(kPath, {200, QByteArray::fromStdString(c.body)});
    // The server, boxes and client are shared by the rows, so the boxes of the row before must go
    // or the count of one below would fail.
    boxes.shown.clear();
    EXPECT_EQ(check(c.silent), c.result) << c.name;
    // An empty caption means the row expects silence, so there is no box to compare.
    if (c.caption[0] == '\0') {
      EXPECT_TRUE(boxes.shown.empty()) << c.name;
      continue;
    }
    // This must be an ASSERT, because the lines after it read shown[0].
    ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
    EXPECT_EQ(boxes.shown[0].caption, c.caption) << c.name;
    EXPECT_EQ(boxes.shown[0].text, c.text) << c.name;
  }
  EXPECT_TRUE(opened.empty());  // every question was answered No
}

// Pins the request as the service sees it. Header names are looked up in lower case in the
// recorded request.
TEST_F(VersionCheckTest, RequestsThePathWithTheServiceHeaders) {
  server.answer(kPath, {200, QByteArray::fromStdString("1.38 " + kPage)});
  check(true);
  ASSERT_EQ(server.requests.size(), 1u);
  const RecordedRequest& request = server.requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, kPath);
  EXPECT_EQ(request.headers.value("accept"), "text/html, */*");
  EXPECT_EQ(request.headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

// The check is silent, yet a newer version still asks its question. The scripted Yes then sends
// the address from the answer to the browser callback.
TEST_F(VersionCheckTest, NewerVersionQuestionKindsAndYes) {
  server.answer(kPath, {200, QByteArray::fromStdString("1.40 " + kPage)});
  boxes.answers = {true};
  VersionCheckReport report;
  EXPECT_EQ(check(true, &report), 140);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].askYesNo);
  EXPECT_EQ(boxes.shown[0].kind, WebBoxKind::Information);
  // Comparing the whole list also shows that the page was opened exactly once.
  EXPECT_EQ(opened, std::vector<std::string>{kPage});
  EXPECT_TRUE(report.pageOpened);
  EXPECT_FALSE(report.download);
}

// After a Yes the launch fails, so a second box gives the address to type by hand.
TEST_F(VersionCheckTest, BrowserThatCannotStartGetsTheAddress) {
  server.answer(kPath, {200, QByteArray::fromStdString("1.40 " + kPage)});
  // One answer is enough, since only yes/no boxes take one from the queue.
  boxes.answers = {true};
  openWorks = false;
  check(false);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].caption, "Web Browser Launch Error");
  EXPECT_EQ(boxes.shown[1].kind, WebBoxKind::Warning);
  EXPECT_EQ(boxes.shown[1].text, std::string(kTitle) + " had trouble launching your web browser.\n" +
                                     "Please try manually going to:\n" + kPage);
}

TEST_F(VersionCheckTest, UnreachableServiceIsReportedOnlyToTheMenu) {
  // Replaces the address that SetUp gave the client, so the request fails although the loopback
  // server is running.
  ASSERT_TRUE(client.SetService(ClosedServiceUrl()));
  VersionCheckReport report;
  EXPECT_EQ(check(true, &report), 0);
  EXPECT_EQ(report.status, kWebConnectFailed);
  EXPECT_TRUE(boxes.shown.empty());

  EXPECT_EQ(check(false, &report), 0);
  // The boxes were not cleared after the silent call, so a count of one belongs to the menu call
  // alone.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Version Check Error");
  EXPECT_EQ(boxes.shown[0].kind, WebBoxKind::Error);
  const std::string lead =
      "Error connecting to Orvalis's version check service.\nThis feature requires your computer to be connected \n"
      "to the internet.\n\n\nPlease make a connection to the internet and try again.\n\nError: ";
  // Only the fixed lead is compared in full, because the error text after it depends on how the
  // connection failed.
  EXPECT_EQ(boxes.shown[0].text.substr(0, lead.size()), lead);
  EXPECT_GT(boxes.shown[0].text.size(), lead.size());  // the error's message follows
  EXPECT_NE(ReadWholeFile(log.fileName()).find("OrvaWeb: Request for " + std::string(kPath) + " failed"),
            std::string::npos);
}

TEST_F(VersionCheckTest, ErrorStatusIsAConnectionFailure) {
  // The body would be a valid newer version, so the result of 0 shows that the status decides
  // before the body counts.
  server.answer(kPath, {404, QByteArray::fromStdString("1.40 " + kPage)});
  VersionCheckReport report;
  EXPECT_EQ(check(false, &report), 0);
  EXPECT_EQ(report.status, kWebConnectFailed);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("\n\nError: "), std::string::npos);
}

// An empty path and an installed version of 0 each end the check early: 0 comes back, even from
// the menu, with no request and no box.
TEST_F(VersionCheckTest, NothingToCheckRequestsNothing) {
  EXPECT_EQ(check(false, nullptr, ""), 0);
  EXPECT_EQ(CheckVersion(VersionCheckInput{0, kPath, false, kTitle}, client, boxes.handler(),
                         [](const std::string&) { return true; }),
            0);
  EXPECT_TRUE(server.requests.empty());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(VersionCheckTest, ServiceThatNeverAnswersTimesOut) {
  // Only the inactivity limit is shortened, to 200 ms; the deadline for the whole answer keeps its
  // usual value. This client is not the fixture's, so it needs its own SetService.
  WebClient impatient(&log, {200, kWebDeadlineMs});
  ASSERT_TRUE(impatient.SetService(server.url()));
  server.answer(kPath, {200, "", true});
  VersionCheckReport report;
  EXPECT_EQ(CheckVersion(VersionCheckInput{138, kPath, false, kTitle}, impatient, boxes.handler(),
                         [](const std::string&) { return true; }, &report),
            0);
  EXPECT_EQ(report.status, kWebConnectFailed);
}

}  // namespace
