// What a request reads and how long it may take, against answers that never
// end or never finish, and over TLS with an authority made for the test.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <optional>
#include <sstream>

#include "feedback_opening.h"
#include "feedback_post.h"
#include "test_authority.h"
#include "version_check.h"
#include "web_codes.h"
#include "web_fixture.h"

namespace {

constexpr const char* kPath = "/versionfinder/HandRead-Firmware.html";
constexpr const char* kTitle = "HandRead Firmware Updater";
const QByteArray kAnswer = "1.40 http://www.orvalis.com/hr.html";

class WebClientTest : public WebFixture {
 protected:
  int32_t checkVersion(WebClient& with, VersionCheckReport* report) {
    return CheckVersion(VersionCheckInput{138, kPath, false, kTitle}, with, boxes.handler(),
                        [](const std::string&) { return true; }, report);
  }
};

// What the system may hold of an answer the client no longer reads: the
// client's receive buffer, as large as the system lets it grow, and the
// server's send buffer (the size it asked for, which the system doubles).
qint64 SocketBuffers() {
  std::istringstream values(ReadWholeFile("/proc/sys/net/ipv4/tcp_rmem"));  // "least default most"
  qint64 least = 0, normal = 0, most = 0;
  values >> least >> normal >> most;
  return most + 2 * kEndlessPiece;
}

TEST_F(WebClientTest, EndlessAnswersAreReadOnlyAsFarAsNeeded) {
  struct EndlessCase {
    const char* name;
    const char* path;
    QByteArray start;
    std::function<bool()> request;  // true when the request had the result it should
  };
  std::string error;
  const EndlessCase cases[] = {
      {"version answer", kPath, kAnswer,
       [&] {
         VersionCheckReport report;
         return checkVersion(client, &report) == 140 && report.url == "http://www.orvalis.com/hr.html";
       }},
      {"service check", "/", "<html>",
       [&] { return CheckFeedbackService(client, "www.orvalis.com", boxes.handler()); }},
      {"feedback reply", kFeedbackPath, "Script Completed",
       [&] {
         return PostFeedback(client, {{"Name", "Ann"}}, {}, "", boxes.handler(), nullptr, &error) == kWebFeedbackSent;
       }},
  };
  for (const EndlessCase& c : cases) {
    server.answer(c.path, {200, c.start, false, true});
    EXPECT_TRUE(c.request()) << c.name << ": " << error;
    // The server learns of the close once the client's side is gone.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.endless.closed; }, 10000)) << c.name;
    EXPECT_LE(server.endless.sent, static_cast<qint64>(kVersionAnswerMax) + SocketBuffers()) << c.name;
    EXPECT_GT(server.endless.sent, 0) << c.name;
  }
}

TEST_F(WebClientTest, TrickledAnswerEndsAtTheDeadline) {
  WebClient hurried(&log, {kWebInactivityMs, 300});
  ASSERT_TRUE(hurried.SetService(server.url()));
  // A byte every 50 ms: never quiet for long, never done in 300 ms.
  server.answer(kPath, {200, kAnswer, false, false, 50});
  VersionCheckReport report;
  EXPECT_EQ(checkVersion(hurried, &report), 0);
  EXPECT_EQ(report.status, kWebConnectFailed);
  ASSERT_EQ(boxes.shown.size(), 1u);
  const std::string& text = boxes.shown[0].text;
  const std::string ending = "\n\nError: the service did not finish its answer within 300 ms";
  ASSERT_GT(text.size(), ending.size());
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
  EXPECT_LT(server.trickled, kAnswer.size());
}

TEST_F(WebClientTest, StatusOnlyCheckReadsNoBody) {
  server.answer("/", {404, "gone", false, true});
  EXPECT_FALSE(CheckFeedbackService(client, "www.orvalis.com", boxes.handler()));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("Error: the service answered with status 404"), std::string::npos)
      << boxes.shown[0].text;
}

TEST_F(WebClientTest, HttpsNeedsATrustedCertificateAndNeverFallsToHttp) {
  const TestAuthority authority(dir.file(""));
  ASSERT_EQ(authority.error(), "");
  struct TlsCase {
    const char* name;
    bool trusted;
    bool redirectToHttp;
    int32_t result;
  };
  const TlsCase cases[] = {
      {"trusted", true, false, 140},
      {"not trusted", false, false, 0},
      {"redirected to http", true, true, 0},
  };
  server.answer(kPath, {200, kAnswer});
  for (const TlsCase& c : cases) {
    LoopbackServer secure(&authority.server());
    secure.answer(kPath, c.redirectToHttp ? CannedReply{302, "", false, false, 0, QByteArray::fromStdString(server.url()) + kPath}
                                          : CannedReply{200, kAnswer});
    std::optional<TrustedAuthority> trust;
    if (c.trusted) trust.emplace(authority.certificate());
    WebClient tls(&log);
    ASSERT_TRUE(tls.SetService(secure.url()));
    VersionCheckReport report;
    EXPECT_EQ(checkVersion(tls, &report), c.result) << c.name;
    EXPECT_EQ(report.status, c.result ? c.result : kWebConnectFailed) << c.name;
    EXPECT_EQ(secure.requests.size(), c.trusted ? 1u : 0u) << c.name;
  }
  EXPECT_TRUE(server.requests.empty());  // plain http was never asked
}

}  // namespace
