// orvabsl-cli check-version and feedback run in-process against the
// loopback server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "loopback_server.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFinderPath = "/versionfinder/HandRead-Firmware.html";
constexpr const char* kFeedbackPath = "/php-bin/app_feedback.php";

// Gives each test its own directory and loopback server, so the request counts below start at
// zero. The run helpers add the options every case needs and return the exit status with the
// captured standard output and error output.
class CliWebTest : public ::testing::Test {
 protected:
  TempDir dir;
  LoopbackServer server;
  // Built from `dir`, so it has to stay declared after it: members are initialised in declaration
  // order.
  const std::string dataDir = dir.file("data");

  std::string errorFile() const { return dataDir + "/HandRead Firmware Updater.errors.txt"; }

  // Puts the data directory ahead of the subcommand, so that the error file is read and written
  // inside the test's own directory.
  CliOutcome run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", dataDir});
    return RunCliInProcess(args);
  }

  // Prepends the subcommand and the service, then lets run() put the data directory in front: the
  // result is --data-dir, its path, feedback, --service, the address, and then the arguments of
  // the case.
  CliOutcome feedback(std::vector<std::string> args) {
    args.insert(args.begin(), {"feedback", "--service", server.url()});
    return run(args);
  }

  // The temporary stream is closed at the end of its statement, so the file is complete on disk
  // before its path is returned.
  std::string writeFile(const std::string& name, size_t size) {
    std::ofstream(dir.file(name), std::ios::binary) << std::string(size, 'z');
    return dir.file(name);
  }
};

TEST_F(CliWebTest, CheckVersionPrintsTheMenuBox) {
  // 1.40 is newer than the running 1.38, which leads to the question box. Text mode prints the
  // box's title, its text and then the address on a line of its own.
  server.answer(kFinderPath, {200, "1.40 http://www.orvalis.com/hr.html\r\n"});
  const CliOutcome text = run({"check-version", "--service", server.url()});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out,
            "New Version Available\nThere is information about a newer version of HandRead Firmware Updater\n"
            "available at http://www.orvalis.com/hr.html\n\nWould you like to visit this page with your web browser "
            "now?\nURL: http://www.orvalis.com/hr.html\n");

  // Replaces the answer for the same path. An equal version is no error: the result is the version
  // number, 138, and the exit status stays 0.
  server.answer(kFinderPath, {200, "1.38 http://www.orvalis.com/HR.exe"});
  const CliOutcome json = run({"--json", "check-version", "--service", server.url()});
  EXPECT_EQ(json.status, 0);
  const auto report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["result"], 138);
  EXPECT_EQ(report["current"], 138);
  EXPECT_EQ(report["latest"], 138);
  EXPECT_EQ(report["url"], "http://www.orvalis.com/HR.exe");
  EXPECT_EQ(report["download"], true);
  EXPECT_EQ(report["box"]["title"], "Version Finder");
  EXPECT_EQ(report["box"]["kind"], 2);
  EXPECT_EQ(report["box"]["text"], "You are using the latest version of HandRead Firmware Updater.");
  // One request for each of the two runs, so a check neither retries nor asks twice.
  EXPECT_EQ(server.requests.size(), 2u);
}

TEST_F(CliWebTest, CheckVersionFailures) {
  // The version can be read but no address follows it, so the whole answer is rejected with -1002.
  // With --json the report still goes to standard output although the status is 1.
  server.answer(kFinderPath, {200, "1.40 no address"});
  const CliOutcome parse = run({"--json", "check-version", "--service", server.url()});
  EXPECT_EQ(parse.status, 1);
  auto report = nlohmann::json::parse(parse.out);
  EXPECT_EQ(report["result"], -1002);
  EXPECT_EQ(report["box"]["title"], "Version Check Error");
  EXPECT_EQ(report["box"]["kind"], 1);

  const CliOutcome offline = run({"check-version", "--service", ClosedServiceUrl()});
  EXPECT_EQ(offline.status, 1);
  EXPECT_EQ(offline.out, "");
  // rfind with position 0 tests for a prefix; what follows these two lines is left open. In text
  // mode a failure box goes to the error output and standard output stays empty.
  EXPECT_EQ(offline.err.rfind("Version Check Error\nError connecting to Orvalis's version check service.\n", 0), 0u);

  // An address that is not http or https is a usage error, status 2, as opposed to the 1 of a
  // check that was tried and failed.
  for (const char* bad : {"ftp://h", "h", "file:///tmp"}) {
    const CliOutcome usage = run({"check-version", "--service", bad});
    EXPECT_EQ(usage.status, 2) << bad;
  }
}

TEST_F(CliWebTest, FeedbackIsSentWithTheErrorFile) {
  // The service confirms with this text; a 200 without it counts as a failure, as FeedbackFailures
  // shows.
  server.answer(kFeedbackPath, {200, "Script Completed"});
  const std::string notes = writeFile("notes.txt", 10);
  const CliOutcome sent = feedback({"--name", "Ann Lee", "--message", "Works.", "--email", "ann@example.com",
                                    "--company", "Fields Ltd", "--type", "bug", "--attach", notes});
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, "Feedback Successfully Sent\nThank you for submitting your Bug Report.\n");

  ASSERT_EQ(server.requests.size(), 1u);
  const auto parts = FormParts(server.requests[0]);
  // Thirteen form fields, then the error file, then the chosen file. The indexes below depend on
  // this order.
  ASSERT_EQ(parts.size(), 15u);
  // The ten fields whose values do not depend on the machine. Without --to the default recipient
  // is used, "bug" turns into "Bug Report", and options that were not given are still sent as
  // empty fields.
  const std::vector<std::pair<QByteArray, QByteArray>> expected = {
      {"EmailTo", "support@orvalis.com"}, {"EmailSubject", "HandRead Firmware Updater Bug Report"},
      {"Name", "Ann Lee"},                {"Company Name", "Fields Ltd"},
      {"Email", "ann@example.com"},       {"Telephone", ""},
      {"Respond Via", "Email"},           {"Registered Name", ""},
      {"Registered Company", ""},
      {"Software Version", "HandRead Firmware Updater version HR 1.38 for hardware 'A' & 'B'"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parts[i].name, expected[i].first);
    EXPECT_EQ(parts[i].body, expected[i].second) << parts[i].name.toStdString();
  }
  // The path and the computer's description differ between machines, so their values are not
  // compared.
  EXPECT_EQ(parts[10].name, "Installation Path");
  EXPECT_FALSE(parts[10].body.isEmpty());
  EXPECT_EQ(parts[11].name, "Computer Information");
  EXPECT_EQ(parts[12].name, "Feedback");
  EXPECT_EQ(parts[12].body, "Works.");
  // The error file was empty: it carries only the launch line, and is still attached.
  EXPECT_EQ(parts[13].name, "HandRead Firmware Updater.errors.txt");
  // The part is named after the bare file name, while its file name carries the full path.
  EXPECT_EQ(parts[13].fileName.toStdString(), errorFile());
  EXPECT_TRUE(parts[13].body.endsWith(
      " - HandRead Firmware Updater: Launching web feedback with an empty error file.\r\n"));
  EXPECT_EQ(parts[14].name, "notes.txt");
  EXPECT_EQ(parts[14].body, QByteArray(10, 'z'));
}

TEST_F(CliWebTest, FeedbackChecksStopBeforeSending) {
  struct CheckCase {
    std::vector<std::string> args;
    const char* box;
  };
  // Each row breaks one rule: an empty name, no way to respond, a representative's address without
  // '@', and a blank in the user's address. The third row gives a phone number so that the check
  // for a way to respond passes and the address is reached.
  const CheckCase cases[] = {
      {{"--name", "", "--message", "m", "--email", "a@b"}, "Missing Information\nPlease enter your name"},
      {{"--name", "Ann", "--message", "m"}, "Missing Information\nPlease enter your phone number"},
      {{"--name", "Ann", "--message", "m", "--phone", "1", "--to", "rep"}, "Bad Email Address\nThe email address "
                                                                           "you entered for your Orvalis"},
      {{"--name", "Ann", "--message", "m", "--email", "a @b"}, "Bad Email Address\nThe email address you entered"},
  };
  for (const CheckCase& c : cases) {
    const CliOutcome refused = feedback(c.args);
    EXPECT_EQ(refused.status, 1) << c.box;
    EXPECT_EQ(refused.err.rfind(c.box, 0), 0u) << refused.err;
  }
  // Same entry as the second row, but with --json the box is part of the report on standard output
  // instead of the error output.
  const CliOutcome json = run({"--json", "feedback", "--service", server.url(), "--name", "Ann",
                               "--message", "m"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(nlohmann::json::parse(json.out)["box"]["title"], "Missing Information");
  EXPECT_TRUE(server.requests.empty());

  // With no response wanted, neither phone nor address is required. The request count going from 0
  // to 1 proves that the checks let the entry through.
  const CliOutcome none = feedback({"--name", "Ann", "--message", "m", "--respond-via", "none"});
  EXPECT_EQ(none.status, 1);  // passes the checks; the service is not confirming
  EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(CliWebTest, EightMegabyteBoundary) {
  server.answer(kFeedbackPath, {200, "Script Completed"});
  // 8 * 1024 * 1024 bytes, the largest size accepted; the second file is one byte larger.
  const std::string limit = writeFile("limit.bin", 8388608);
  const CliOutcome accepted = feedback({"--name", "Ann", "--message", "m", "--phone", "1", "--attach", limit});
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(FormParts(server.requests[0]).back().body.size(), 8388608);

  const std::string over = writeFile("over.bin", 8388609);
  // Here --json follows the subcommand, whereas the other tests put it in front; both places must
  // work.
  const CliOutcome refused = feedback({"--json", "--name", "Ann", "--message", "m", "--phone", "1", "--attach", over});
  EXPECT_EQ(refused.status, 1);
  const auto report = nlohmann::json::parse(refused.out);
  EXPECT_EQ(report["result"], 0);
  EXPECT_EQ(report["box"]["title"], "File Size Error");
  // 8388609 / 1048576 rounds to 8.0, so the box shows the limit itself for a file just past it.
  EXPECT_NE(report["box"]["text"].get<std::string>().find("(this file is 8.0 MB)"), std::string::npos);
  // Still the one request of the accepted file: the size is refused before anything is sent.
  EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(CliWebTest, FeedbackFailures) {
  // An attachment named by the user must be readable; if it is not, the feedback is not sent
  // without it.
  const CliOutcome gone =
      feedback({"--name", "Ann", "--message", "m", "--phone", "1", "--attach", dir.file("gone.txt")});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err.rfind("Error Reading File\nError sending the file \"gone.txt\". \n", 0), 0u) << gone.err;
  EXPECT_TRUE(server.requests.empty());

  // The reply is a normal 200 page but lacks the confirmation. There is no error message to quote,
  // so the box ends after "Please try again.", and without --type the feedback is called General
  // Feedback.
  server.answer(kFeedbackPath, {200, "<html>Thanks</html>"});
  const CliOutcome unconfirmed = feedback({"--name", "Ann", "--message", "m", "--phone", "1"});
  EXPECT_EQ(unconfirmed.status, 1);
  EXPECT_EQ(unconfirmed.err,
            "Error Sending Feedback\nThere was an error trying to send your General Feedback to Orvalis.\n\n"
            "Please try again.\n");

  // These three entries also lack a phone number and an address, which alone would give status 1.
  // Getting 2 shows that the arguments are validated before the form's own checks run.
  const CliOutcome usage = feedback({"--name", "Ann", "--message", std::string(2049, 'm')});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(feedback({"--name", "Ann", "--message", "m", "--type", "praise"}).status, 2);
  EXPECT_EQ(feedback({"--name", "Ann", "--message", "m", "--respond-via", "fax"}).status, 2);
}

}  // namespace
