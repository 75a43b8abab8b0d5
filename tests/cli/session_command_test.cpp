// orvabsl-cli session run in-process against a scripted instrument on a
// port in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "firmware_answer.h"
#include "scripted_peer.h"
#include "temp_dir.h"

namespace {

// An instrument answering its version, battery, self-check and, when it
// needs one, the login with the code "7392".
ScriptedPeer::Responder Instrument(std::string versionText) {
  // Prompted() puts the text between a carriage return and the closing "\r>" that the host waits
  // for.
  return [versionText](const std::string& command) -> PeerReply {
    if (command == "get -ver\r") return Prompted(versionText);
    if (command == "get -batt\r") return Prompted("85");
    if (command == "post\r" || command == "post -init\r") return Prompted("Code Good!");
    // The login ends in "\n\r" where the other commands end in "\r". The comparison is exact, so
    // any other code falls through to "ERROR".
    if (command == "login *7392\n\r") return Prompted("OK");
    if (command == "logout\r") return Prompted("OK");
    return Prompted("ERROR");
  };
}

class SessionCommandTest : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string dataDir = dir.file("data");
  VirtualClock clock;
  // The peer is built on `clock`, which therefore has to be declared before it.
  ScriptedPeer peer{clock};

  void play(ScriptedPeer::Responder responder) { peer.restart(std::move(responder)); }

  CliOutcome run(std::vector<std::string> args) {
    return RunCliOnEmptyMachine(dir, dataDir, std::move(args), &clock);
  }
  std::string errorFile() const { return ReadWholeFile(dataDir + "/HandRead Firmware Updater.errors.txt"); }
};

TEST_F(SessionCommandTest, HandReadBatteryAndPost) {
  play(Instrument("HR 1.38"));
  CliOutcome outcome = run({"--json", "session", "--port", peer.port(), "--battery", "--post"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  nlohmann::json report = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(report["connect"], 1);
  EXPECT_EQ(report["identity"]["type"], 14);
  EXPECT_EQ(report["identity"]["name"], "HandRead");
  EXPECT_EQ(report["identity"]["versionText"], "HR 1.38");
  EXPECT_EQ(report["identity"]["version"], 138);
  EXPECT_EQ(report["identity"]["flags"]["checkBattery"], true);
  EXPECT_EQ(report["identity"]["flags"]["needsLogin"], false);
  // "battery" is the result of the step, 1 for success; the reading itself is in "batteryPercent".
  EXPECT_EQ(report["battery"], 1);
  EXPECT_EQ(report["batteryPercent"], 85);
  EXPECT_EQ(report["post"], 1);
  EXPECT_EQ(report["disconnect"], 1);
  // A step that wasn't asked for leaves no key at all, so a reader must test for the key before
  // using it.
  EXPECT_FALSE(report.contains("login"));
  EXPECT_EQ(peer.count("post\r"), 1u);
}

TEST_F(SessionCommandTest, Hygra9WithLoginAsText) {
  play(Instrument("HG9 2.10"));
  // No code is set in the environment here, so the command has to use "7392" by itself, the one
  // code the peer accepts.
  CliOutcome outcome = run({"session", "--port", peer.port(), "--login", "--battery", "--post"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("Hygra 9 (type 15): \"HG9 2.10\", version 210"), std::string::npos) << outcome.out;
  // The steps run in this order: login, then battery, then self-check.
  EXPECT_NE(outcome.out.find("login: ok\nbattery: 85%\npost: code good\n"), std::string::npos) << outcome.out;
  // A session that logged in also logs out, exactly once.
  EXPECT_EQ(peer.count("logout\r"), 1u);
  EXPECT_EQ(errorFile().find("7392"), std::string::npos);
}

TEST_F(SessionCommandTest, AccessCodeFromTheEnvironment) {
  play(Instrument("HG9 2.10"));
  // The variable belongs to the whole process. Both runs are made first and it is cleared before
  // the results are examined, so a failing check can't leave it set for later tests.
  setenv("ORVABSL_ACCESS_CODE", "1111", 1);
  CliOutcome wrong = run({"--json", "session", "--port", peer.port(), "--login", "--battery"});
  setenv("ORVABSL_ACCESS_CODE", "12x", 1);
  // The bad code is refused although this run doesn't ask for a login.
  CliOutcome invalid = run({"--json", "session", "--port", peer.port()});
  unsetenv("ORVABSL_ACCESS_CODE");

  EXPECT_EQ(wrong.status, 1);
  nlohmann::json report = nlohmann::json::parse(wrong.out);
  EXPECT_EQ(report["login"], -25);
  // The first failed step gives the whole session its result.
  EXPECT_EQ(report["result"], -25);
  EXPECT_FALSE(report.contains("battery")) << "nothing runs after a failed step";
  // A refused login is sent three times before the session gives up.
  EXPECT_EQ(peer.count("login *1111\n\r"), 3u);
  EXPECT_EQ(errorFile().find("1111"), std::string::npos);

  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.out.find("12x"), std::string::npos);
}

TEST_F(SessionCommandTest, UnsupportedInstrumentStillShowsItsIdentity) {
  // The type is known but version 102 is not supported, so connecting fails with -120 while the
  // identity is still filled in.
  play(Instrument("TL30 1.02"));
  CliOutcome outcome = run({"--json", "session", "--port", peer.port(), "--battery"});
  EXPECT_EQ(outcome.status, 1);
  nlohmann::json report = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(report["result"], -120);
  EXPECT_EQ(report["connect"], -120);
  EXPECT_EQ(report["identity"]["type"], 3);
  EXPECT_EQ(report["identity"]["version"], 102);
  EXPECT_EQ(report["identity"]["flags"]["versionSupported"], false);
  EXPECT_FALSE(report.contains("battery"));
  // The failed connection ends the session before any battery command reaches the instrument.
  EXPECT_EQ(peer.count("get -batt\r"), 0u);
}

TEST_F(SessionCommandTest, PortIsRequired) {
  CliOutcome outcome = run({"session", "--battery"});
  // A missing port is a usage error, status 2, and not a failed session, status 1.
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("--port"), std::string::npos);
}

}  // namespace
