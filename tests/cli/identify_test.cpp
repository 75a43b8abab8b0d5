// orvabsl-cli identify, run in-process against a scripted instrument on a
// port in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "scripted_peer.h"
#include "temp_dir.h"

namespace {

// The index is the number the instrument expects after "set -baud", which differs from the code
// given to --baud: code 4 means 38400, and that is number 2 here.
const int kInstrumentRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

// A new-firmware instrument answering "get -ver" with `version` and, when
// `trait` is not empty, "get -trait" with it; it changes its rate on "set -baud".
ScriptedPeer::Responder Instrument(std::string version, std::string trait = "") {
  // Both strings are captured by value because the responder is called long after the parameters
  // are gone.
  return [version, trait](const std::string& command) -> PeerReply {
    // The version is sent exactly as given, framing included, so a case can also play silence, a
    // bare loader reply or an echo. The trait below gets its framing here.
    if (command == "get -ver\r") return version;
    if (command == "get -trait\r" && !trait.empty()) return "\r" + trait + "\r>";
    int number = -1;
    // The range check keeps the number inside the seven entries of the rate table.
    if (std::sscanf(command.c_str(), "set -baud %d\r", &number) == 1 && number >= 0 && number <= 6) {
      PeerReply reply("\rOK\r>");
      reply.switchToRate = kInstrumentRates[number];
      return reply;
    }
    return "\rERROR\r>";
  };
}

class IdentifyCommandTest : public ::testing::Test {
 protected:
  TempDir dir;
  VirtualClock clock;

  // The command gets the same clock as the peer, so its waits and the peer's replies run on one
  // virtual time.
  CliOutcome run(std::vector<std::string> args) {
    return RunCliOnEmptyMachine(dir, dir.file("data"), std::move(args), &clock);
  }
};

TEST_F(IdentifyCommandTest, PrintsTheIdentity) {
  ScriptedPeer peer(clock, Instrument("\rHR 1.38\r>"));
  CliOutcome outcome = run({"identify", "--port", peer.port()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "Port:          " + peer.port() +
                             "\n"
                             "Class:         10 (HandRead)\n"
                             "Version:       HR 1.38 (138)\n"
                             "New firmware:  yes\n"
                             "Capabilities:  0x001D3083\n"
                             "Rate:          9600 baud\n");
}

TEST_F(IdentifyCommandTest, JsonWithTraitAndAFasterRate) {
  ScriptedPeer peer(clock, Instrument("\rTL30 2.05\r>", "254"));
  // Code 4 asks for 38400 baud, so the peer must see "set -baud 2".
  CliOutcome outcome = run({"--json", "identify", "--port", peer.port(), "--baud", "4", "--tries", "2"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  nlohmann::json report = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(report["class"], 3);
  EXPECT_EQ(report["class_name"], "Tl30");
  EXPECT_EQ(report["version_text"], "TL30 2.05");
  EXPECT_EQ(report["version"], 205);
  EXPECT_EQ(report["new_firmware"], true);
  EXPECT_EQ(report["capabilities"], 0x5E7FFF7);
  EXPECT_EQ(report["trait"], 0x4001);
  EXPECT_EQ(report["baud"], 38400);
  EXPECT_EQ(peer.rate(), 9600);  // moved back on disconnect
  // A host and a peer at different rates would leave garbled commands, so zero means both changed
  // together, up and back.
  EXPECT_EQ(peer.count("<garbled>"), 0u);
}

TEST_F(IdentifyCommandTest, FailuresExitOne) {
  struct Case {
    const char* name;
    std::string answer;
    int32_t result;
    const char* text;
  };
  // An empty answer is silence and gives -20. Text that arrives but names no known instrument
  // gives -120, even when it is just the command echoed back.
  const Case cases[] = {
      {"loader", "\r+OK+", -80, "bootstrap loader"},
      {"nobody", "", -20, "no instrument answers"},
      {"unknown", "\rXYZ 1.00\r>", -120, "not one of an instrument this updater supports"},
      {"echo", "get -ver\r", -120, "not one of an instrument this updater supports"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer(clock, Instrument(c.answer));
    CliOutcome text = run({"identify", "--port", peer.port(), "--tries", "1"});
    EXPECT_EQ(text.status, 1);
    // In text mode a failure leaves standard output empty and explains itself on the error stream;
    // with --json the result code goes to standard output.
    EXPECT_EQ(text.out, "");
    EXPECT_NE(text.err.find(c.text), std::string::npos) << text.err;
    CliOutcome json = run({"--json", "identify", "--port", peer.port(), "--tries", "1"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(nlohmann::json::parse(json.out)["result"], c.result);
  }
  CliOutcome missing = run({"identify", "--port", dir.file("no-such-port")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
}

TEST_F(IdentifyCommandTest, UsageErrors) {
  // Status 2 instead of 1 shows that the arguments are refused before the port "x" is tried, since
  // a port that can't be opened ends with 1.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"identify"}, {"identify", "--port", "x", "--baud", "9"}, {"identify", "--port", "x", "--tries", "0"}}) {
    EXPECT_EQ(run(args).status, 2);
  }
}

}  // namespace
